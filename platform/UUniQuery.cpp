/*
 * Runs one SQL text through the connection's driver and exposes its result row by row. SetSQL
 * derives the marked text, the parameters and the position list together; executing or opening
 * then takes the direct path when there are no positions, and otherwise a statement prepared on
 * first need and reused until UnPrepare. Open leaves the cursor on the first row, Next moves it,
 * and the fields read their values back through the query from that cursor. The query registers
 * with its connection as a client, so that it can drop cursor and statement when the connection
 * closes or is destroyed.
 */
#include "UUniQuery.h"

#include "USqlText.h"
#include "USysUtils.h"
#include "UUniProvider.h"

namespace {

const char* const kArraySavepoint = "tabulon_array";

// The first word of a statement, lower-cased, after blanks and comments.
std::string FirstWord(std::string_view sql) {
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    char c = sql[i];
    // An opening parenthesis is skipped like a blank, so "(SELECT 1) UNION ..." gives "select".
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t e = sql.find('\n', i);
      i = e == std::string_view::npos ? n : e + 1;
    } else if (c == '#') {
      size_t e = sql.find('\n', i);
      i = e == std::string_view::npos ? n : e + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      // An unterminated comment runs to the end of the text, which leaves an empty word that
      // matches no kind of statement.
      i = e == std::string_view::npos ? n : e + 2;
    } else {
      break;
    }
  }
  size_t e = i;
  while (e < n && ((sql[e] >= 'a' && sql[e] <= 'z') || (sql[e] >= 'A' && sql[e] <= 'Z'))) ++e;
  return LowerCase(sql.substr(i, e - i));
}

// Copies the type and the value at position 0 only, the one position a single run or Open sends;
// further array positions are not carried over.
void CopyValue(TUniParam& to, const TUniParam& from) {
  to.SetDataType(from.DataType());
  switch (from.Kind(0)) {
    case TParamValueKind::Null: to.SetNull(0); break;
    case TParamValueKind::Integer: to.SetInteger(0, from.Integer(0)); break;
    case TParamValueKind::Float: to.SetFloat(0, from.Float(0)); break;
    case TParamValueKind::Text: to.SetString(0, from.Text(0)); break;
    case TParamValueKind::Bytes: to.SetBytes(0, from.Text(0)); break;
  }
}

}  // namespace

TUniQuery::TUniQuery(TUniConnection* connection) { SetConnection(connection); }

TUniQuery::~TUniQuery() {
  // The cursor goes before the statement it may have come from, and both go while the query is
  // still a client of the connection.
  Close();
  FStatement.reset();
  if (FConnection) FConnection->RemoveClient(this);
}

void TUniQuery::SetConnection(TUniConnection* connection) {
  if (connection == FConnection) return;
  Close();
  UnPrepare();
  if (FConnection) FConnection->RemoveClient(this);
  FConnection = connection;
  if (FConnection) FConnection->AddClient(this);
  // The placeholders depend on the connection's syntax, so the text is parsed again. SetSQL gets a
  // copy because it assigns to FSQL, which a view of FSQL would alias.
  if (!FSQL.empty()) SetSQL(std::string(FSQL));
}

void TUniQuery::SetSQL(std::string_view sql) {
  Close();
  UnPrepare();
  FSQL = sql;
  TSqlSyntax syntax = FConnection ? FConnection->Syntax() : TSqlSyntax::MySQL();
  FMarkedSQL = ReplaceSqlParams(FSQL, syntax, FPositionNames);
  FParams.Rebuild(FPositionNames);
  // These are raw pointers into FParams, and Rebuild destroys parameters whose names are gone, so
  // the list is made anew after it. For "a = :x or b = :X" it holds the same pointer twice.
  FPositions.clear();
  for (const std::string& name : FPositionNames) FPositions.push_back(&FParams.ParamByName(name));
}

TUniConnection& TUniQuery::CheckConnection() const {
  if (!FConnection) throw Exception("Connection is not defined");
  // Connects on demand, so running a query on a closed connection opens it first.
  if (!FConnection->Connected()) FConnection->Connect();
  return *FConnection;
}

void TUniQuery::Prepare() {
  if (FPrepared) return;
  CheckConnection();
  // Without parameters there is nothing to prepare on the server; only the flag is set, and the
  // text runs directly later.
  if (!FPositions.empty()) EnsurePrepared();
  FPrepared = true;
}

void TUniQuery::EnsurePrepared() {
  if (FStatement) return;
  FStatement = CheckConnection().Driver().Prepare(FMarkedSQL, FPositions.size());
}

void TUniQuery::UnPrepare() {
  Close();
  FStatement.reset();
  FPrepared = false;
}

void TUniQuery::Execute() {
  TUniConnection& conn = CheckConnection();
  Close();
  if (FPositions.empty()) {
    FRowsAffected = conn.Driver().ExecDirect(FSQL);
    return;
  }
  EnsurePrepared();
  FRowsAffected = FStatement->Execute(FPositions, 0, 1);
}

void TUniQuery::Execute(int count) {
  // A count of zero or less still runs the statement once, and text without parameters runs once
  // whatever the count.
  if (count <= 1 || FPositions.empty()) {
    Execute();
    return;
  }
  if (count > FParams.ArraySize())
    throw Exception("Array binding: " + IntToStr(count) + " rows asked for, " +
                    IntToStr(FParams.ArraySize()) + " bound");
  ExecuteArray(count);
}

void TUniQuery::ExecuteArray(int count) {
  TUniConnection& conn = CheckConnection();
  Close();
  EnsurePrepared();
  // All or nothing: a transaction of its own, or a savepoint inside the
  // caller's.
  const bool own = !conn.InTransaction();
  if (own)
    conn.StartTransaction();
  else
    conn.ExecSQL(std::string("SAVEPOINT ") + kArraySavepoint);
  // A failing commit or release lands in the same handler as a failing row, so the undo is tried
  // for either.
  try {
    FRowsAffected = FStatement->Execute(FPositions, 0, count);
    if (own)
      conn.Commit();
    else
      conn.ExecSQL(std::string("RELEASE SAVEPOINT ") + kArraySavepoint);
  } catch (const Exception&) {
    try {
      if (own)
        conn.Rollback();
      else
        conn.ExecSQL(std::string("ROLLBACK TO SAVEPOINT ") + kArraySavepoint);
    } catch (const std::exception&) {
      // the first error is the one to report
    }
    // Rethrows the error of the outer try, not one swallowed while undoing.
    throw;
  }
}

int64_t TUniQuery::ExecuteRange(int first, int count) {
  // Raises instead of preparing on demand: the caller must have called Prepare, or run the
  // statement, beforehand.
  if (!FStatement) throw Exception("Array binding: the statement is not prepared");
  if (FConnection) FConnection->CheckThread();
  return ExecuteRange(*FStatement, first, count);
}

std::unique_ptr<TUniDriverStatement> TUniQuery::PrepareOn(TUniConnection& connection) const {
  if (FPositions.empty()) throw Exception("Array binding: the statement has no parameters");
  return connection.Driver().Prepare(FMarkedSQL, FPositions.size());
}

int64_t TUniQuery::ExecuteRange(TUniDriverStatement& statement, int first, int count) {
  // With 10 positions bound, first 8 and count 2 pass (8 + 2 = 10), while count 3 gives 11 and
  // raises, naming positions 8..10.
  if (first < 0 || count < 1 || first + count > FParams.ArraySize())
    throw Exception("Array binding: positions " + IntToStr(first) + ".." + IntToStr(first + count - 1) + ", " +
                    IntToStr(FParams.ArraySize()) + " bound");
  return statement.Execute(FPositions, first, count);
}

// Counts by wrapping the query in a select of its own. A failure does not stop Open: the message
// is kept in FCountError, and RecordCount raises it when the count is asked for.
void TUniQuery::RunCountQuery() {
  FRecordCount = -1;
  FCountError.clear();
  std::string word = FirstWord(FSQL);
  if (word != "select" && word != "with") return;
  try {
    // The helper query is local to this block, so its cursor is closed before Open starts a
    // streamed result on the same connection.
    TUniQuery count(FConnection);
    // A ";" or a comment at the end of the query would end the wrapping early.
    count.SetSQL("select count(*) from (" + TrimSqlTail(FSQL, FConnection->Syntax()) + ") tabulon_count");
    // The wrapped text names the same parameters, so each one takes its current value from this
    // query by name.
    for (int i = 0; i < count.Params().Count(); ++i)
      CopyValue(count.Params()[i], FParams.ParamByName(count.Params()[i].Name()));
    count.Open();
    FRecordCount = count.Eof() ? 0 : count.Fields(0).AsInteger();
  } catch (const Exception& e) {
    FCountError = e.Message();
  }
}

void TUniQuery::Open() {
  TUniConnection& conn = CheckConnection();
  Close();
  FRecordCount = -1;
  FCountError.clear();
  // Only a query proper gets a cursor: the server sends the rows of other
  // statements (SHOW, EXPLAIN, CALL) straight away.
  const std::string word = FServerCursor ? FirstWord(FSQL) : std::string();
  const bool cursor = (word == "select" || word == "with" || word == "values") && conn.Driver().SupportsServerCursors();
  // A server cursor takes precedence over UniDirectional, since it already leaves the connection
  // free for other statements.
  const bool streaming = FUniDirectional && !cursor;
  // A streamed result keeps the connection to itself: count first.
  if (streaming && FOptions.QueryRecCount) RunCountQuery();
  // Asks for at least one row per round trip, even if FetchRows was set to zero or below.
  const int prefetch = FFetchRows > 0 ? FFetchRows : 1;
  int64_t affected = 0;
  if (FPositions.empty()) {
    FCursor = cursor ? conn.Driver().OpenCursor(FSQL, prefetch, affected) : conn.Driver().OpenDirect(FSQL, streaming, affected);
  } else {
    EnsurePrepared();
    FCursor = cursor ? FStatement->OpenCursor(FPositions, prefetch, affected) : FStatement->Open(FPositions, streaming, affected);
  }
  FRowsAffected = affected;
  // No cursor means a statement without rows: the query stays inactive, as Close left it, with
  // RowsAffected set.
  if (!FCursor) return;
  const auto& descs = FCursor->Fields();
  for (size_t i = 0; i < descs.size(); ++i)
    FFields.push_back(std::make_unique<TUniField>(this, static_cast<int>(i), descs[i]));
  if (!streaming) {
    FRecordCount = FCursor->RowCount();
    // A provider that cannot tell, or rows kept on the server, are counted
    // with a query of its own.
    if (FRecordCount < 0 && FOptions.QueryRecCount) RunCountQuery();
  }
  // The first row is fetched here, so an empty result starts at Eof with RecNo 0 and a loop can
  // test Eof before its first Next.
  FEof = !FCursor->Fetch();
  FRecNo = FEof ? 0 : 1;
}

bool TUniQuery::CursorOnServer() const { return FCursor && FCursor->OnServer(); }

// Resets the result only; the prepared statement, the parameters and the row counts stay, so the
// query can be opened again without preparing.
void TUniQuery::Close() {
  FCursor.reset();
  FFields.clear();
  FEof = true;
  FRecNo = 0;
}

void TUniQuery::Next() {
  // At the end this does nothing, so RecNo keeps the number of the last row.
  if (!FCursor || FEof) return;
  FEof = !FCursor->Fetch();
  if (!FEof) ++FRecNo;
}

int64_t TUniQuery::RecordCount() const {
  if (!FCountError.empty()) throw Exception(FCountError);
  return FRecordCount;
}

const TUniField& TUniQuery::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) throw Exception("Field index " + IntToStr(index) + " out of range");
  return *FFields[static_cast<size_t>(index)];
}

const TUniField* TUniQuery::FindField(std::string_view name) const {
  for (const auto& f : FFields)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

const TUniField& TUniQuery::FieldByName(std::string_view name) const {
  const TUniField* f = FindField(name);
  if (!f) throw Exception("Field '" + std::string(name) + "' not found");
  return *f;
}

bool TUniQuery::ValueIsNull(int column) const {
  // With no current row a column reads as null, and the cursor is not asked for a value it does
  // not have.
  return !FCursor || FEof || FCursor->IsNull(column);
}

std::string_view TUniQuery::ValueText(int column) const {
  if (ValueIsNull(column)) return {};
  std::string_view v = FCursor->Value(column);
  // Only the view is shortened, not the driver's data: "ab  " reads as "ab", and a value of blanks
  // alone becomes empty but not null.
  if (FOptions.TrimFixedChar && FFields[static_cast<size_t>(column)]->DataType() == TFieldType::ftFixedChar)
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// Drops what belongs to the session but keeps text, parameters and values, so the next run can
// reconnect and prepare again through EnsurePrepared.
void TUniQuery::ConnectionClosing() {
  Close();
  FStatement.reset();
  FPrepared = false;
}

void TUniQuery::ConnectionDestroyed() {
  ConnectionClosing();
  // Cleared so that the destructor and SetConnection do not call RemoveClient on a connection that
  // is gone.
  FConnection = nullptr;
}
