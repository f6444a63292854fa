/*
 * Opens an SSH session, checks the server's key, logs in by password and closes the session again.
 * During Connect a smart pointer owns the session, so any exception closes it; FSession is set
 * after the login succeeds, which makes Connected() mean logged in. Attached channels borrow that
 * session, so Disconnect stops them before freeing it.
 */
#include "UScSSHClient.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <memory>

#include "UScSSHChannel.h"
#include "USysUtils.h"

namespace {

struct TSessionFree {
  void operator()(ssh_session s) const {
    ssh_disconnect(s);
    ssh_free(s);
  }
};
using TSessionPtr = std::unique_ptr<std::remove_pointer_t<ssh_session>, TSessionFree>;

// Converts libssh's key into a TScKey by way of its type name and base64 text, the form in which
// it can be compared with a stored key.
TScKey ReceivedKey(ssh_session session) {
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK)
    throw Exception(std::string("Cannot read the server key: ") + ssh_get_error(session));
  // Owns the key from here on, so the throw below does not leak it.
  std::unique_ptr<std::remove_pointer_t<ssh_key>, void (*)(ssh_key)> key(raw, ssh_key_free);
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key.get(), &b64) != SSH_OK)
    throw Exception("Cannot read the server key.");
  const std::string base64 = b64;
  ssh_string_free_char(b64);
  TScKey result;
  result.LoadFromBase64(ssh_key_type_to_char(ssh_key_type(key.get())), base64);
  return result;
}

}  // namespace

TScSSHClient::TScSSHClient() = default;

TScSSHClient::~TScSSHClient() {
  Disconnect();
  // A channel may outlive its client. With the pointer null its destructor skips Detach and its
  // Connect raises an exception.
  for (TScSSHChannel* ch : std::vector<TScSSHChannel*>(FChannels)) ch->FClient = nullptr;
}

void TScSSHClient::SetConnected(bool value) {
  if (value) {
    // On an open session this does nothing: BeforeConnect does not run, and changed settings wait
    // for the next connect.
    if (!Connected()) Connect();
  } else {
    Disconnect();
  }
}

void TScSSHClient::Attach(TScSSHChannel* channel) {
  if (std::find(FChannels.begin(), FChannels.end(), channel) == FChannels.end()) FChannels.push_back(channel);
}

void TScSSHClient::Detach(TScSSHChannel* channel) {
  FChannels.erase(std::remove(FChannels.begin(), FChannels.end(), channel), FChannels.end());
}

void TScSSHClient::Connect() {
  if (BeforeConnect) BeforeConnect();
  if (HostName.empty()) throw Exception("SSH host name is empty.");
  TSessionPtr session(ssh_new());
  if (!session) throw Exception("Cannot create an SSH session.");
  ssh_session s = session.get();
  const bool processConfig = false;  // the user's ~/.ssh/config must not change our settings
  // libssh reads options through untyped pointers, so these variables must have exactly the types
  // it expects: long for the timeout, unsigned int for the port.
  const long timeout = Timeout;
  const unsigned port = static_cast<unsigned>(Port);
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
  ssh_options_set(s, SSH_OPTIONS_HOST, HostName.c_str());
  ssh_options_set(s, SSH_OPTIONS_PORT, &port);
  if (!User.empty()) ssh_options_set(s, SSH_OPTIONS_USER, User.c_str());
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  if (ssh_connect(s) != SSH_OK) throw Exception(std::string("SSH connect failed: ") + ssh_get_error(s));

  // The key is settled before the login, so a refused server does not receive the password.
  const TScKey received = ReceivedKey(s);
  const std::string keyName = HostKeyName.empty() ? HostName : HostKeyName;
  std::optional<TScKey> stored;
  if (KeyStorage) stored = KeyStorage->FindKey(keyName);
  bool accept = stored && stored->Ready() && stored->SameKey(received);
  // The event has the last word both ways: it can accept an unknown or differing key and refuse a
  // matching one. Without a handler, only a key equal to the stored one passes.
  if (OnServerKeyValidate) OnServerKeyValidate(received, accept);
  if (!accept) {
    if (stored && stored->Ready() && !stored->SameKey(received))
      throw Exception("The server key of " + keyName + " differs from the stored key (fingerprint " +
                      received.MD5Fingerprint() + ", stored " + stored->MD5Fingerprint() +
                      "). The connection is refused.");
    throw Exception("The server key of " + keyName + " was not accepted.");
  }

  if (Authentication != TScSSHAuthentication::Password)
    throw Exception("Only password authentication is supported.");
  const int rc = ssh_userauth_password(s, nullptr, Password.c_str());
  // A partial success, where the server wants a further method, also ends here as "access denied".
  if (rc != SSH_AUTH_SUCCESS) {
    const std::string detail = rc == SSH_AUTH_ERROR ? ssh_get_error(s) : "access denied";
    throw Exception("SSH authentication failed for user " + User + ": " + detail + ".");
  }
  FSession = session.release();
}

void TScSSHClient::Disconnect() {
  // Each call joins a forwarding thread, after which nothing else uses the session.
  for (TScSSHChannel* ch : std::vector<TScSSHChannel*>(FChannels)) ch->Disconnect();
  if (FSession) {
    TSessionFree()(static_cast<ssh_session>(FSession));
    FSession = nullptr;
  }
}
