/*
 * Builds each row's statements as text from two templates and runs them through the query's
 * connection. BeforeWork has to come first, as it makes the templates and sizes the literals; then
 * each row goes through NewRow, SetValue for its columns, and Write. One set of literals serves
 * all rows, so it is cleared between them.
 */
#include "USimpleUpsertExecutor.h"

#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

TSimpleUpsertExecutor::TSimpleUpsertExecutor() = default;
TSimpleUpsertExecutor::~TSimpleUpsertExecutor() = default;

void TSimpleUpsertExecutor::BeforeWork() {
  if (!FQuery || !FQuery->Connection()) throw Exception("TSimpleUpsertExecutor: no connection");
  ReadUseUnicode();
  FSqlCreator->Prepare();
  FUpdateTemplate = FSqlCreator->MakeTemplate(FSqlCreator->GetUpdateSql());
  FInsertTemplate = FSqlCreator->MakeTemplate(FSqlCreator->GetInsertSql());
  ResetLiterals(FFieldNames ? FFieldNames->Count() : 0);
  FBatchSize = 1;
}

void TSimpleUpsertExecutor::NewRow() { ClearLiterals(); }

void TSimpleUpsertExecutor::SetValue(int64_t row, int column, std::string_view value) {
  SetLiteral(column, value, "TSimpleUpsertExecutor.SetValue");
}

// A limit of 0 or less turns the size check off. With a limit of 1000, a statement of 1000 bytes
// is sent and one of 1001 raises.
int64_t TSimpleUpsertExecutor::Run(const std::string& sql) {
  TUniConnection* c = FQuery->Connection();
  if (!c) throw Exception("Connection is not defined");
  // A statement larger than the server takes would lose the connection.
  if (FPacketLimit > 0 && static_cast<int64_t>(sql.size()) > FPacketLimit)
    throw Exception("The row needs a statement of " + IntToStr(static_cast<int64_t>(sql.size())) +
                    " bytes, more than the server takes (max_allowed_packet = " + IntToStr(FPacketLimit) +
                    " bytes): it is not sent.");
  return c->ExecSQL(sql);
}

void TSimpleUpsertExecutor::Write(int64_t row) {
  FRowIndex = row;
  // Follows the statement being run, so a refused INSERT is reported with its own text and not the
  // UPDATE's.
  const std::string* sql = &FUpdateText;
  try {
    FUpdateText.clear();
    AppendWithLiterals(FUpdateText, FUpdateTemplate);
    if (Run(FUpdateText) == 0) {
      FInsertText.clear();
      AppendWithLiterals(FInsertText, FInsertTemplate);
      sql = &FInsertText;
      Run(FInsertText);
    }
  } catch (const std::exception& e) {
    const std::string message = *sql + "\r\n" + e.what();
    // The throw skips the clearing at the end.
    ClearLiterals();
    throw Exception(message);
  }
  // The next row starts from the templates, whatever it sets.
  ClearLiterals();
}
