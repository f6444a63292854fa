// Writes rows one at a time by update-then-insert: per row an UPDATE with
// the row's values as SQL literals, and, when no row has the row's key, an
// INSERT of it. The connection reports the rows an UPDATE found, changed or
// not (MySQL: CLIENT_FOUND_ROWS), so a row equal to the one in the table is
// not inserted a second time. A failing row raises the statement and the
// server's message at once; the rows before it stay written (every
// statement commits on its own).
#pragma once

#include <string>

#include "UDBWriteExecutor.h"
#include "USqlCreator.h"

class TSimpleUpsertExecutor : public TDBWriteExecutor {
public:
  TSimpleUpsertExecutor();
  ~TSimpleUpsertExecutor() override;

  void BeforeWork() override;
  void AfterWork() override {}
  void NewRow() override;
  void SetValue(int64_t row, int column, std::string_view value) override;
  void Write(int64_t row) override;

private:
  // Runs the statement; the rows it affected (for an UPDATE: found).
  int64_t Run(const std::string& sql);

  TStatementTemplate FUpdateTemplate;
  TStatementTemplate FInsertTemplate;
  std::string FUpdateText;
  std::string FInsertText;
};
