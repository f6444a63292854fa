// Batch options that also store the logon settings of both database sides in
// the session file, so that a command-line run logs on by itself.
#pragma once

#include "UBatchOptions.h"

class TDBLogonOption;

class TLogonBatchOptions : public TBatchOptions {
public:
  TDBLogonOption* SourceLogon = nullptr;
  TDBLogonOption* DestLogon = nullptr;

  // The logon settings must be complete, then the file names.
  bool Check() override;
  // A side's database password, or the password of its SSH tunnel, is
  // given but not to be saved.
  bool PasswordNotSaved() const override;
  // SaveLogons, then the batch file.
  void MakeBatchFile() override;
  // [SourceDB] and [TargetDB] of the session file, with the passwords not
  // saved otherwise when SaveUnsavedPasswords is set; the session's own
  // section is not touched.
  void SaveLogons();
};
