// Password handling shared by every logon's settings: the password is plain
// in memory and enciphered in INI sections, and stored only when the user
// asked for it.
#pragma once

#include <string>

class TStringList;

class TLogonOption {
public:
  virtual ~TLogonOption() = default;

  // Checks that the settings are complete; sets ErrorText and returns false
  // at the first gap. Never raises.
  virtual bool Validate() = 0;
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string GetTypeName() const = 0;
  // Fills the settings from name=value command-line parameters.
  virtual void ParseCommandLine(const TStringList& params) = 0;
  virtual std::string BuildCommandLine() const = 0;
  virtual std::string Describe() const { return {}; }

  std::string Password;
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  std::string ErrorText;
};

// Gives a settings file that is about to receive an enciphered password the
// mode 0600 (creating it empty when missing), so other users cannot read it.
void ProtectPasswordFile(const std::string& fileName);
