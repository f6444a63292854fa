/*
 * Reads the DB2 version when it is first needed and keeps it.
 */
#include "UDB2RecordCounter.h"

void TDB2RecordCounter::ReadVersion() {
  FVersion.clear();
  struct TCloser {
    TUniQuery& Query;
    ~TCloser() { Query.Close(); }
  } closer{FQuery};
  FQuery.SetSQL("select VERSIONNUMBER from sysibm.sysversions");
  FQuery.Open();
  if (FQuery.Active() && !FQuery.Eof() && FQuery.FieldCount() > 0) FVersion = FQuery.Fields(0).AsString();
}

bool TDB2RecordCounter::CanCountRecords() {
  // An empty answer is not remembered: the next call asks again.
  if (FVersion.empty()) ReadVersion();
  return FVersion.empty() || FVersion[0] != '6';
}
