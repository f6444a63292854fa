// The SSH tunnel settings of a database logon.
#pragma once

#include <cstdint>
#include <string>

class TSSHConnection;

class TSSHConnectionOption {
public:
  void LoadFromIni(const std::string& fileName, const std::string& section);
  // The SSH password is written (enciphered) only when SSHSavePassword is set.
  void SaveToIni(const std::string& fileName, const std::string& section) const;
  // Host, port, user name and password from and to the tunnel.
  void AssignFromConnection(const TSSHConnection& tunnel);
  void AssignToConnection(TSSHConnection& tunnel) const;

  std::string SSHHost;
  int32_t SSHPort = 0;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;
  bool SSHPasswordEncrypted = false;
};
