// Tells the DB2 dialect whether the server can count the rows of a query:
// servers of version 6 cannot.
#pragma once

#include <string>

#include "UUniQuery.h"

class TDB2RecordCounter {
public:
  void SetConnection(TUniConnection* connection) { FQuery.SetConnection(connection); }
  // Runs "select VERSIONNUMBER from sysibm.sysversions": the version is the
  // first column of the first row, empty without a row. The query is closed
  // in every case; its failure reaches the caller.
  void ReadVersion();
  // Reads the version when none is known yet; true unless it begins with "6".
  bool CanCountRecords();
  const std::string& Version() const { return FVersion; }

private:
  TUniQuery FQuery;
  std::string FVersion;
};
