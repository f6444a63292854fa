// The database writer for MySQL. It writes by array-bound batches for the
// load types "Append" and "Replace" and row by row for "Update", "Upsert",
// for tables with a binary large-object column and for tables whose engine
// cannot roll back (a failed batch could not be undone there).
//
// While it works, the connection's session runs in strict SQL mode, so that
// the server refuses a value it would otherwise cut, round or replace (a
// text too long for its column, an impossible date) and the row is rejected,
// and without NO_BACKSLASH_ESCAPES, so that values written as literals or
// loaded keep their backslash escapes; the session's own mode is restored at
// the end. Batches are kept under the
// server's largest packet. A table whose triggers the user cannot read
// (without the TRIGGER privilege the server may hide them) is written as if
// it had some, and the log says so; so is a table whose facts cannot all be
// read from the server's catalogue (TDestTableInfo::FactsUnread: a view, a
// temporary table the catalogue does not list, a query refused), the log
// naming what could not be read.
#pragma once

#include <string>

#include "UDestTableInfo.h"
#include "UUniDBWriter.h"

class TMysqlWriter : public TUniDBWriter {
public:
  // Whether the destination table's engine supports transactions; true
  // when the table cannot be found, false when its engine cannot be read.
  bool TableIsTransactional();
  // Whether the load type inserts rows (Append, Replace).
  bool Inserts();
  // The destination table as read when the work began.
  const TDestTableInfo& DestTable() const { return FTable; }

protected:
  void ChooseWriteMethod() override;
  void BeforeExecutorHook() override;
  void AfterWorkHook() override;
  void ConfigureExecutor(TDBWriteExecutor& executor) override;
  const TDestTableInfo* DestFacts() override { return &ReadTable(); }

private:
  std::string FSavedSqlMode;
  bool FSqlModeChanged = false;
  int64_t FMaxPacket = 0;
  TDestTableInfo FTable;
  bool FTableRead = false;
  // Reads the table's description once per work.
  const TDestTableInfo& ReadTable();
};

// Installs the makers of the database writers in TDBConvertObjectFactory:
// TMysqlWriter for connections whose provider name is "MySQL", TUniDBWriter
// for any other. Called once at start-up.
void RegisterDatabaseWriters();
