/*
 * Checks both sides' logon settings and writes them to the session file before the batch file is
 * made. A null logon means the side is absent and is skipped throughout.
 */
#include "ULogonBatchOptions.h"

#include "UDBLogonOption.h"

bool TLogonBatchOptions::Check() {
  for (TDBLogonOption* logon : {SourceLogon, DestLogon}) {
    if (logon && !logon->Validate()) {
      // The source is tested first, so its message is the one shown when both logons are
      // incomplete.
      ErrorMessage = logon->ErrorText;
      return false;
    }
  }
  return TBatchOptions::Check();
}

void TLogonBatchOptions::MakeBatchFile() {
  SaveLogons();
  TBatchOptions::MakeBatchFile();
}

namespace {

bool DatabasePasswordNotSaved(const TDBLogonOption& logon) { return !logon.Password.empty() && !logon.SavePassword; }

bool SSHPasswordNotSaved(const TDBLogonOption& logon) {
  // An SSH password counts only while the tunnel is in use.
  const TSSHConnectionOption& ssh = logon.SSHOption();
  return logon.UseSSH && !ssh.SSHPassword.empty() && !ssh.SSHSavePassword;
}

// Saves a logon's section, its passwords too when savePasswords is set;
// the logon's own "save password" choices are the same afterwards.
void SaveLogon(TDBLogonOption& logon, const std::string& fileName, const std::string& section, bool savePasswords) {
  // Restoring in a destructor puts the user's choices back even when SaveToIni throws.
  struct TRestore {
    TDBLogonOption& Logon;
    bool Database, SSH;
    ~TRestore() {
      Logon.SavePassword = Database;
      Logon.SSHOption().SSHSavePassword = SSH;
    }
  } restore{logon, logon.SavePassword, logon.SSHOption().SSHSavePassword};
  // Without this the logon is written with its save choices exactly as they stand.
  if (savePasswords) {
    if (DatabasePasswordNotSaved(logon)) logon.SavePassword = true;
    if (SSHPasswordNotSaved(logon)) logon.SSHOption().SSHSavePassword = true;
  }
  logon.SaveToIni(fileName, section);
}

}  // namespace

bool TLogonBatchOptions::PasswordNotSaved() const {
  for (const TDBLogonOption* logon : {SourceLogon, DestLogon})
    if (logon && (DatabasePasswordNotSaved(*logon) || SSHPasswordNotSaved(*logon))) return true;
  return false;
}

void TLogonBatchOptions::SaveLogons() {
  if (SourceLogon) SaveLogon(*SourceLogon, SessionFile, "SourceDB", SaveUnsavedPasswords);
  if (DestLogon) SaveLogon(*DestLogon, SessionFile, "TargetDB", SaveUnsavedPasswords);
}
