// A statement of the data-access layer: parameters written ":name" in the
// text, preparing, single and array-bound execution, and a forward-only
// result whose values are texts.
//
// Text without parameters runs as it stands. Text with parameters runs as a
// prepared statement: each ":name" outside quoted text, back-quoted names and
// comments becomes a "?" bound to the parameter of that name (a name used
// twice is one parameter bound at both places).
//
// Array binding: Params().SetArraySize(n) gives every parameter n positions;
// Execute(count) runs the statement for the first count of them. On a
// MariaDB server the rows go in one bulk command, elsewhere row by row. The
// call is all or nothing: when any row fails, the rows of this call are
// undone (inside an open transaction by a savepoint, otherwise by a
// transaction of its own) and the provider's message is raised.
//
// ExecuteRange runs positions as they stand, inside whatever transaction
// the caller holds: the MySQL writer's session pool builds its batches on
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UStringList.h"
#include "UUniConnection.h"
#include "UUniField.h"
#include "UUniParams.h"

class TUniDriverStatement;
class TUniDriverCursor;

struct TUniQueryOptions {
  // Find the record count of a forward-only result with an extra count query.
  bool QueryRecCount = false;
  // Hand out fixed-length character values without trailing blanks.
  bool TrimFixedChar = true;
};

class TUniQuery final : public TUniConnectionClient {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection);

  const std::string& SQL() const { return FSQL; }
  // Closes the query, drops a prepared statement and rebuilds the parameters.
  void SetSQL(std::string_view sql);

  TUniParams& Params() { return FParams; }
  // The parameter of each placeholder of the statement, in order (a
  // parameter named twice is there twice: its value is sent twice).
  const std::vector<TUniParam*>& ParamPositions() const { return FPositions; }
  TUniParam& ParamByName(std::string_view name) { return FParams.ParamByName(name); }

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return FPrepared; }

  // Runs the statement once (array position 0).
  void Execute();
  // Runs it for array positions 0..count-1 (see the class comment).
  void Execute(int count);
  int64_t RowsAffected() const { return FRowsAffected; }

  // Runs the prepared statement for array positions first..first+count-1
  // as they stand, in no transaction or savepoint of its own, and returns
  // the rows affected (RowsAffected is left alone). It touches only the
  // statement and those positions: other positions may be filled meanwhile
  // on another thread, as long as nothing else uses the query or its
  // connection.
  int64_t ExecuteRange(int first, int count);
  // The statement prepared on another connection (a second session of the
  // same server), and a range of this query's positions run by it, as
  // ExecuteRange runs them on the query's own connection.
  std::unique_ptr<TUniDriverStatement> PrepareOn(TUniConnection& connection) const;
  int64_t ExecuteRange(TUniDriverStatement& statement, int first, int count);

  // Runs the statement; when it returns rows the query becomes active on the
  // first of them. A statement without rows leaves it inactive.
  void Open();
  void Close();
  bool Active() const { return FCursor != nullptr; }
  bool Eof() const { return !FCursor || FEof; }
  void Next();
  // 1-based number of the current row, 0 when there is none.
  int64_t RecNo() const { return FRecNo; }
  // Rows of the result: known when the result is held by the client, from a
  // count query for a forward-only result with QueryRecCount (raising that
  // query's error), else -1.
  int64_t RecordCount() const;

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const TUniField& Fields(int index) const;
  TUniField& Fields(int index) { return const_cast<TUniField&>(std::as_const(*this).Fields(index)); }
  const TUniField* FindField(std::string_view name) const;
  // Raises "Field 'name' not found".
  const TUniField& FieldByName(std::string_view name) const;

  // Forward-only results stream from the server: no row is held by the
  // client, and the connection runs nothing else until the result is read
  // to its end or closed. Other results are read whole when opened.
  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool v) { FUniDirectional = v; }
  // A query (SELECT, WITH, VALUES) read through a cursor the server keeps,
  // where the provider has them: FetchRows rows come per round trip, the
  // connection runs other statements while the query is open, and closing
  // it discards the rows not read. Other statements (SHOW, EXPLAIN, CALL)
  // run as UniDirectional says.
  bool ServerCursor() const { return FServerCursor; }
  void SetServerCursor(bool v) { FServerCursor = v; }
  // Whether the open result is read through a cursor on the server.
  bool CursorOnServer() const;
  int FetchRows() const { return FFetchRows; }
  void SetFetchRows(int v) { FFetchRows = v; }
  TUniQueryOptions& Options() { return FOptions; }
  const TUniQueryOptions& Options() const { return FOptions; }
  TStringList& SpecificOptions() { return FSpecificOptions; }

  // Row access for TUniField.
  bool ValueIsNull(int column) const;
  std::string_view ValueText(int column) const;

private:
  void ConnectionClosing() override;
  void ConnectionDestroyed() override;
  TUniConnection& CheckConnection() const;
  void EnsurePrepared();
  void ExecuteArray(int count);
  void RunCountQuery();

  TUniConnection* FConnection = nullptr;
  std::string FSQL;
  std::string FMarkedSQL;                 // FSQL with "?" for the parameters
  std::vector<std::string> FPositionNames;
  std::vector<TUniParam*> FPositions;
  TUniParams FParams;
  bool FPrepared = false;
  std::unique_ptr<TUniDriverStatement> FStatement;
  std::unique_ptr<TUniDriverCursor> FCursor;
  std::vector<std::unique_ptr<TUniField>> FFields;
  bool FEof = true;
  int64_t FRecNo = 0;
  int64_t FRowsAffected = 0;
  int64_t FRecordCount = -1;
  std::string FCountError;
  bool FUniDirectional = false;
  bool FServerCursor = false;
  int FFetchRows = 25;
  TUniQueryOptions FOptions;
  TStringList FSpecificOptions;
};
