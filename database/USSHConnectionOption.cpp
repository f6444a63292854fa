/*
 * Moves the tunnel's logon settings between an ini section, this object and a TSSHConnection. The
 * password is deciphered on load when flagged and enciphered on save, so the tunnel is handed the
 * usable text.
 */
#include "USSHConnectionOption.h"

#include "UIniFile.h"
#include "ULogonOption.h"
#include "UPasswordCrypt.h"
#include "USSHConnection.h"

void TSSHConnectionOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName);
  SSHHost = ini.ReadString(section, "SSHHost", "");
  SSHPort = static_cast<int32_t>(ini.ReadInteger(section, "SSHPort", 22));
  SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
  SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
  SSHPassword = ini.ReadString(section, "SSHPassword", "");
  // The flag describes the text in the file: a password stored unenciphered loads as it is. It
  // stays true after deciphering.
  if (SSHPasswordEncrypted && !SSHPassword.empty()) SSHPassword = DecryptPassword(SSHPassword);
}

void TSSHConnectionOption::SaveToIni(const std::string& fileName, const std::string& section) const {
  const bool writePassword = SSHSavePassword && !SSHPassword.empty();
  // Runs ahead of the write, and only when a password will be in the file.
  if (writePassword) ProtectPasswordFile(fileName);
  TIniFile ini(fileName, false);
  ini.WriteString(section, "SSHHost", SSHHost);
  ini.WriteInteger(section, "SSHPort", SSHPort);
  ini.WriteString(section, "SSHUserName", SSHUserName);
  ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
  ini.WriteBool(section, "SSHPasswordEncrypted", true);
  // When the password is not to be saved, an empty value replaces one stored earlier.
  ini.WriteString(section, "SSHPassword", writePassword ? EncryptPassword(SSHPassword) : std::string());
  ini.UpdateFile();
}

// SSHSavePassword and SSHPasswordEncrypted keep their values, as the tunnel has no such settings.
void TSSHConnectionOption::AssignFromConnection(const TSSHConnection& tunnel) {
  SSHHost = tunnel.SSHHost();
  SSHPort = tunnel.SSHPort();
  SSHUserName = tunnel.SSHUserName();
  SSHPassword = tunnel.SSHPassword();
}

void TSSHConnectionOption::AssignToConnection(TSSHConnection& tunnel) const {
  tunnel.SetSSHHost(SSHHost);
  tunnel.SetSSHPort(SSHPort);
  tunnel.SetSSHUserName(SSHUserName);
  tunnel.SetSSHPassword(SSHPassword);
}
