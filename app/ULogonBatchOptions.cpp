#include "ULogonBatchOptions.h"

#include "UDBLogonOption.h"

bool TLogonBatchOptions::Check() {
  for (TDBLogonOption* logon : {SourceLogon, DestLogon}) {
    if (logon && !logon->Validate()) {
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

void TLogonBatchOptions::SaveLogons() {
  if (SourceLogon) SourceLogon->SaveToIni(SessionFile, "SourceDB");
  if (DestLogon) DestLogon->SaveToIni(SessionFile, "TargetDB");
}
