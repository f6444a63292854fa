// The SSH tunnel of a database logon: an SSH session to SSHHost and a local
// listener on 127.0.0.1 whose connections are forwarded, from the SSH
// server's side, to SSHHost at the destination (database) port.
#pragma once

#include <string>

#include "UScFileStorage.h"
#include "UScSSHChannel.h"
#include "UScSSHClient.h"

class TSSHConnection {
public:
  static constexpr int FirstLocalPort = 4217;
  static constexpr int ListenAttempts = 3;

  TSSHConnection();
  ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  // Opens the SSH session, then the listener on the local port (up to three
  // ports from it). Raises on SSH failures and
  // "Can not use SSH tunneling: bind listen port error." when no port could be
  // bound; the SSH session then stays open until Disconnect.
  void Connect();
  // Closes the listener and its connections, then the SSH session.
  void Disconnect();
  // The listener is open.
  bool IsConnected() const;
  void NextLocalPort() { ++FLocalPort; }

  const std::string& SSHHost() const { return FSSHHost; }
  void SetSSHHost(const std::string& v) { FSSHHost = v; }
  int SSHPort() const { return FSSHPort; }
  void SetSSHPort(int v) { FSSHPort = v; }
  const std::string& SSHUserName() const { return FSSHUserName; }
  void SetSSHUserName(const std::string& v) { FSSHUserName = v; }
  const std::string& SSHPassword() const { return FSSHPassword; }
  void SetSSHPassword(const std::string& v) { FSSHPassword = v; }
  int LocalPort() const { return FLocalPort; }
  int DestPort() const { return FDestPort; }
  void SetDestPort(int v) { FDestPort = v; }
  // True while the SSH session is open (with or without the listener).
  bool SessionOpen() const { return FClient.Connected(); }
  const TScFileStorage& KeyStorage() const { return FKeyStorage; }

  // The question shown for an unknown server key.
  static std::string ServerKeyQuestion(const TScKey& key);
  // Accepts a key stored under keyName; otherwise asks through the confirm
  // hook and, on OK, stores the key and accepts it.
  static void ConfirmServerKey(TScFileStorage& storage, const std::string& keyName, const TScKey& key,
                               bool& accept);

private:
  void ApplyClientSettings();
  void ServerKeyValidate(const TScKey& key, bool& accept);

  TScSSHClient FClient;
  TScSSHChannel FChannel;
  TScFileStorage FKeyStorage;
  std::string FSSHHost;
  int FSSHPort = 0;
  std::string FSSHUserName;
  std::string FAuthenticationMethod = "Password";
  std::string FPrivateKeyName;
  std::string FSSHPassword;
  int FLocalPort = FirstLocalPort;
  int FDestPort = 0;
};
