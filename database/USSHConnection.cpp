/*
 * Opens an SSH session and a local listening channel through it, trying another local port when
 * the channel fails to open. Setters only store values; the client's before-connect handler copies
 * them in, so a change takes effect at the next Connect. While connecting, an unknown server key
 * goes to the application's confirm hook and is stored once accepted.
 */
#include "USSHConnection.h"

#include "UAppSlots.h"
#include "ULogFileUtils.h"
#include "USysUtils.h"

TSSHConnection::TSSHConnection() {
  FKeyStorage.SetPath(GetAppDataDir());
  FClient.KeyStorage = &FKeyStorage;
  // Both handlers capture this, so the object must stay at one address while the client can call
  // them.
  FClient.BeforeConnect = [this] { ApplyClientSettings(); };
  FClient.OnServerKeyValidate = [this](const TScKey& key, bool& accept) { ServerKeyValidate(key, accept); };
  FChannel.SetClient(&FClient);
  FChannel.Timeout = 15;
}

TSSHConnection::~TSSHConnection() { Disconnect(); }

void TSSHConnection::Connect() {
  FClient.SetConnected(true);
  int attempts = 0;
  FChannel.DestPort = FDestPort;
  FChannel.DestHost = FSSHHost;
  while (!FChannel.Connected() && attempts < ListenAttempts) {
    ++attempts;
    FChannel.SourcePort = FLocalPort;
    try {
      FChannel.Connect();
    } catch (const std::exception&) {
      // Starting from 4217, failures move the port to 4218 and 4219, and a third leaves 4220. The
      // moved port is kept, so a later Connect starts there.
      NextLocalPort();
    }
  }
  if (!FChannel.Connected()) throw Exception("Can not use SSH tunneling: bind listen port error.");
}

void TSSHConnection::Disconnect() {
  FChannel.Disconnect();
  FClient.SetConnected(false);
}

bool TSSHConnection::IsConnected() const { return FChannel.Connected(); }

void TSSHConnection::ApplyClientSettings() {
  Disconnect();
  FClient.Authentication =
      FAuthenticationMethod == "Password" ? TScSSHAuthentication::Password : TScSSHAuthentication::PublicKey;
  FClient.HostName = FSSHHost;
  FClient.Port = FSSHPort;
  FClient.User = FSSHUserName;
  FClient.Password = FSSHPassword;
}

void TSSHConnection::ServerKeyValidate(const TScKey& key, bool& accept) {
  const std::string keyName = FClient.HostKeyName.empty() ? FClient.HostName : FClient.HostKeyName;
  ConfirmServerKey(FKeyStorage, keyName, key, accept);
}

std::string TSSHConnection::ServerKeyQuestion(const TScKey& key) {
  return "The authenticity of server can not be verified.\r\n"
         "Fingerprint for the key received from server: " +
         key.MD5Fingerprint() + ".\r\nKey length: " + IntToStr(key.BitCount()) +
         " bits.\r\nAre you sure you want to continue connecting?";
}

void TSSHConnection::ConfirmServerKey(TScFileStorage& storage, const std::string& keyName, const TScKey& key,
                                      bool& accept) {
  const std::optional<TScKey> stored = storage.FindKey(keyName);
  // A stored key decides by itself: the client accepts it when it matches
  // and refuses a changed one.
  if (stored && stored->Ready()) return;
  const auto& hook = AppSlots().SSHConfirm;
  if (!hook)
    throw Exception("The server key of " + keyName + " is not known yet (fingerprint " + key.MD5Fingerprint() +
                    "). Connect once from the interface and accept the key.");
  // A refusal leaves accept as the caller set it.
  if (!hook(ServerKeyQuestion(key))) return;
  // key is const, so the name for later look-ups goes on a copy. accept is set last: if storing
  // raises, it stays unchanged.
  TScKey copy;
  copy.Assign(key);
  copy.SetName(keyName);
  storage.AddKey(copy);
  accept = true;
}
