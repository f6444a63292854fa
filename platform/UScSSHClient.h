// The SSH session: connects, checks the server's key against a key storage
// (asking the validation event when needed) and authenticates by password.
//
// Threads: the client is used from one thread. While a forwarding channel is
// open, that channel's thread owns the session; the client reaches the
// session again only after closing its channels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "UScFileStorage.h"
#include "UScKey.h"

class TScSSHChannel;

enum class TScSSHAuthentication { Password, PublicKey };

class TScSSHClient {
public:
  TScSSHClient();
  ~TScSSHClient();
  TScSSHClient(const TScSSHClient&) = delete;
  TScSSHClient& operator=(const TScSSHClient&) = delete;

  std::string HostName;
  int Port = 22;
  std::string User;
  std::string Password;
  TScSSHAuthentication Authentication = TScSSHAuthentication::Password;
  // The name under which the server's key is stored; the host name when empty.
  std::string HostKeyName;
  // Connect and read timeout in seconds.
  int Timeout = 15;
  TScFileStorage* KeyStorage = nullptr;  // not owned

  // Runs before every connect, before the settings above are read.
  std::function<void()> BeforeConnect;
  // Called with the received key; accept comes in true when the storage
  // holds the same key under the key name. Setting it true accepts the key.
  std::function<void(const TScKey& key, bool& accept)> OnServerKeyValidate;

  bool Connected() const { return FSession != nullptr; }
  // true: BeforeConnect, connect, check the key, authenticate; raises
  // Exception and leaves the client closed on any failure.
  // false: closes every channel of this client, then the session.
  void SetConnected(bool value);

private:
  friend class TScSSHChannel;
  void Connect();
  void Disconnect();
  void Attach(TScSSHChannel* channel);
  void Detach(TScSSHChannel* channel);
  void* Session() const { return FSession; }

  void* FSession = nullptr;  // ssh_session
  std::vector<TScSSHChannel*> FChannels;
};
