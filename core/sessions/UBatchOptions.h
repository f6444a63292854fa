// What a batch file runs: a session file with its log file. The batch file
// is a POSIX shell script that changes to the program's folder and runs the
// program with the session and log parameters.
#pragma once

#include <string>

class TBatchOptions {
public:
  virtual ~TBatchOptions() = default;

  // The command-line name of the session parameter ("session", or "task").
  std::string Key = "session";
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string ErrorMessage;

  // False, with ErrorMessage, for the first empty file name.
  virtual bool Check();
  // A logon the batch file stores would go without its password: one was
  // given at logon but is not to be saved, so an unattended run cannot log
  // on. None here; options that store logons answer for them.
  virtual bool PasswordNotSaved() const { return false; }
  // Those passwords are saved as well (enciphered, as a ticked "Save
  // Password" saves them); the logon settings themselves stay as they are.
  bool SaveUnsavedPasswords = false;
  // Writes BatchFile (replacing it): "#!/bin/sh", cd to the program's
  // folder, exec of the program with Key and "logfile"; every path in single
  // quotes; LF line ends; mode 0755.
  virtual void MakeBatchFile();

  // The script text for a program path.
  std::string BatchText(const std::string& programPath) const;
  // Text in single quotes for the shell: ' becomes '\''.
  static std::string ShellQuote(const std::string& text);
};
