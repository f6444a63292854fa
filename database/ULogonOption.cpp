/*
 * Loads and saves a logon password in an ini section, encrypting it on the way out and decrypting
 * it on the way in. The password is kept only while SavePassword is set.
 */
#include "ULogonOption.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UIniFile.h"
#include "UPasswordCrypt.h"

void ProtectPasswordFile(const std::string& fileName) {
  // The mode given here applies only to a newly created file; chmod covers one that already
  // exists. Without O_TRUNC its contents stay.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  ::chmod(fileName.c_str(), 0600);
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName);
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  if (SavePassword) {
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    Password = ini.ReadString(section, "Password", "");
    // A password stored unencrypted is taken as it is, and the next save encrypts it.
    if (PasswordEncrypted && !Password.empty()) Password = DecryptPassword(Password);
  } else {
    PasswordEncrypted = false;
    Password.clear();
  }
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  // Owner-only access is set before the password is written.
  if (SavePassword && !Password.empty()) ProtectPasswordFile(fileName);
  TIniFile ini(fileName, false);
  ini.WriteBool(section, "SavePassword", SavePassword);
  if (SavePassword) {
    ini.WriteBool(section, "PasswordEncrypted", true);
    ini.WriteString(section, "Password", Password.empty() ? std::string() : EncryptPassword(Password));
  } else {
    ini.WriteBool(section, "PasswordEncrypted", false);
    ini.WriteString(section, "Password", "");
  }
  ini.UpdateFile();
}
