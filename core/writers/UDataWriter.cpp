#include "UDataWriter.h"

#include "UClassName.h"
#include "ULog.h"
#include "UStringList.h"

std::string TDataWriter::Describe() {
  return "DataWriter class " + ClassNameOf(*this) + "\r\n" + " Desc: " + GetDescription();
}

int TDataWriter::GetFieldCount() { return GetFieldNames().Count(); }

void TDataWriter::Notice(const std::string& line, bool error) const {
  if (FNoticeOutput)
    FNoticeOutput(line, error);
  else if (error)
    TLog::GetLogger()->Error(line);
  else
    TLog::GetLogger()->Info(line);
}
