#include "UUniQuery.h"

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
      i = e == std::string_view::npos ? n : e + 2;
    } else {
      break;
    }
  }
  size_t e = i;
  while (e < n && ((sql[e] >= 'a' && sql[e] <= 'z') || (sql[e] >= 'A' && sql[e] <= 'Z'))) ++e;
  return LowerCase(sql.substr(i, e - i));
}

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
  CancelParts();
  if (FPartThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(FPartMutex);
      FPartStop = true;
    }
    FPartWake.notify_all();
    FPartThread.join();
  }
  Close();
  FStatement.reset();
  if (FConnection) FConnection->RemoveClient(this);
}

void TUniQuery::SetConnection(TUniConnection* connection) {
  if (connection == FConnection) return;
  CancelParts();
  Close();
  UnPrepare();
  if (FConnection) FConnection->RemoveClient(this);
  FConnection = connection;
  if (FConnection) FConnection->AddClient(this);
  if (!FSQL.empty()) SetSQL(std::string(FSQL));
}

void TUniQuery::SetSQL(std::string_view sql) {
  CancelParts();
  Close();
  UnPrepare();
  FSQL = sql;
  TSqlSyntax syntax = FConnection ? FConnection->Syntax() : TSqlSyntax::MySQL();
  FMarkedSQL = ReplaceSqlParams(FSQL, syntax, FPositionNames);
  FParams.Rebuild(FPositionNames);
  FPositions.clear();
  for (const std::string& name : FPositionNames) FPositions.push_back(&FParams.ParamByName(name));
}

TUniConnection& TUniQuery::CheckConnection() const {
  if (!FConnection) throw Exception("Connection is not defined");
  if (!FConnection->Connected()) FConnection->Connect();
  return *FConnection;
}

void TUniQuery::Prepare() {
  if (FPrepared) return;
  CheckConnection();
  if (!FPositions.empty()) EnsurePrepared();
  FPrepared = true;
}

void TUniQuery::EnsurePrepared() {
  if (FStatement) return;
  FStatement = CheckConnection().Driver().Prepare(FMarkedSQL, FPositions.size());
}

void TUniQuery::UnPrepare() {
  CancelParts();
  Close();
  FStatement.reset();
  FPrepared = false;
}

void TUniQuery::Execute() {
  CancelParts();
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
  CancelParts();
  TUniConnection& conn = CheckConnection();
  Close();
  EnsurePrepared();
  const bool own = !conn.InTransaction();
  BeginRun(conn, own);
  try {
    FRowsAffected = FStatement->Execute(FPositions, 0, count);
    EndRun(conn, own);
  } catch (const Exception&) {
    UndoRun(conn, own);
    throw;
  }
}

void TUniQuery::BeginRun(TUniConnection& conn, bool own) {
  if (own)
    conn.StartTransaction();
  else
    conn.ExecSQL(std::string("SAVEPOINT ") + kArraySavepoint);
}

void TUniQuery::EndRun(TUniConnection& conn, bool own) {
  if (own)
    conn.Commit();
  else
    conn.ExecSQL(std::string("RELEASE SAVEPOINT ") + kArraySavepoint);
}

void TUniQuery::UndoRun(TUniConnection& conn, bool own) noexcept {
  try {
    if (own)
      conn.Rollback();
    else
      conn.ExecSQL(std::string("ROLLBACK TO SAVEPOINT ") + kArraySavepoint);
  } catch (const std::exception&) {
    // the first error is the one to report
  }
}

void TUniQuery::ExecutePart(int first, int count) {
  bool wake = false;
  SendPart(first, count, wake);
  // The thread was woken: let it send the part now rather than when this
  // thread next waits (it may have been queued on this processor).
  if (wake) std::this_thread::yield();
}

void TUniQuery::SendPart(int first, int count, bool& wake) {
  std::exception_ptr early;
  if (!FRunOpen) {
    // After a commit left to the thread the parts are done; the commit may
    // still run, and this run follows it.
    if (!FCommitPending) WaitPart();
    FRunOpen = true;
    FRunBegun = false;
    FRowsAffected = 0;
    // The transaction the last run's commit opened is this run's.
    // (While the commit runs, the connection is the thread's: the run is
    // chained when the commit succeeds, and not run otherwise.)
    FRunChained = FCommitPending ? FChainOpen
                                 : FChainOpen && FConnection && FConnection->Connected() &&
                                       FConnection->InTransaction();
    FChainOpen = false;
    {
      std::lock_guard<std::mutex> lock(FPartMutex);
      FPartSent = FPartTaken = 0;
      FPartBegin = !FRunChained;
    }
    try {
      TUniConnection& conn = CheckConnection();
      Close();
      if (FPositions.empty()) throw Exception("Array binding: the statement has no parameters");
      EnsurePrepared();
      FRunOwn = FRunChained || !conn.InTransaction();
    } catch (...) {
      early = std::current_exception();
    }
  }
  std::lock_guard<std::mutex> lock(FPartMutex);
  if (!early && (first != FPartSent || count < 1 || first + count > FParams.ArraySize()))
    early = std::make_exception_ptr(Exception("Array binding: positions " + IntToStr(first) + ".." +
                                              IntToStr(first + count - 1) + " sent after " +
                                              IntToStr(FPartSent) + ", " + IntToStr(FParams.ArraySize()) +
                                              " bound"));
  if (early && !FPartError) FPartError = early;
  if (FPartError) return;  // the run failed: nothing more of it is run
  FPartSent = first + count;
  FRunBegun = true;
  if (!FPartThread.joinable()) FPartThread = std::thread([this] { PartLoop(); });
  if (!FPartBusy) {
    FPartWake.notify_all();
    wake = true;
  }
}

void TUniQuery::PartLoop() {
  std::unique_lock<std::mutex> lock(FPartMutex);
  for (;;) {
    FPartWake.wait(lock, [this] { return FPartCommit || FPartTaken < FPartSent || FPartStop; });
    if (FPartStop) return;
    if (FPartCommit) {
      FPartCommit = false;
      FCommitBusy = true;
      lock.unlock();
      std::exception_ptr error;
      try {
        FConnection->CommitAndChain();
      } catch (...) {
        error = std::current_exception();
        // Whatever the server still holds of the failed commit's
        // transaction is undone, so that no later statement can commit
        // its rows (MariaDB rolls back itself in the failures seen; this
        // does not rely on it).
        try {
          FConnection->Rollback();
        } catch (const std::exception&) {
        }
      }
      lock.lock();
      FCommitBusy = false;
      FCommitError = error;
      // The run that was to follow in the transaction the commit opens is
      // not run.
      if (error && !FPartError) FPartError = error;
      FPartWake.notify_all();
      continue;
    }
    const int first = FPartTaken, count = FPartSent - FPartTaken;
    const bool begin = std::exchange(FPartBegin, false);
    FPartTaken = FPartSent;
    FPartBusy = true;
    const bool failed = FPartError != nullptr;
    lock.unlock();
    std::exception_ptr error;
    int64_t affected = 0;
    if (!failed) {
      try {
        if (begin) BeginRun(*FConnection, FRunOwn);
        affected = FStatement->Execute(FPositions, first, count);
      } catch (...) {
        error = std::current_exception();
      }
    }
    lock.lock();
    FRowsAffected += affected;
    if (error && !FPartError) FPartError = error;
    FPartBusy = false;
    FPartWake.notify_all();
  }
}

void TUniQuery::WaitPart() {
  std::unique_lock<std::mutex> lock(FPartMutex);
  FPartWake.wait(lock, [this] { return !FPartBusy && !FPartCommit && !FCommitBusy && FPartTaken >= FPartSent; });
}

void TUniQuery::WaitCommitTask() {
  std::unique_lock<std::mutex> lock(FPartMutex);
  FPartWake.wait(lock, [this] { return !FPartCommit && !FCommitBusy; });
}

void TUniQuery::WaitCommit() {
  if (!FCommitPending) return;
  WaitCommitTask();
  FCommitPending = false;
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lock(FPartMutex);
    error = std::exchange(FCommitError, nullptr);
    // The failure was kept for the run to follow; none has begun.
    if (error && !FRunOpen) FPartError = nullptr;
  }
  if (error) {
    FChainOpen = false;
    std::rethrow_exception(error);
  }
}

void TUniQuery::FinishParts() { FinishRun(false); }

void TUniQuery::FinishPartsCommitLater() { FinishRun(true); }

void TUniQuery::FinishRun(bool commitLater) {
  if (!FRunOpen) return;
  WaitPart();
  FRunOpen = false;
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lock(FPartMutex);
    error = std::exchange(FPartError, nullptr);
  }
  TUniConnection* conn = FConnection;
  if (!error && conn) {
    try {
      if (FRunOwn && FChainRuns && commitLater && !FCommitPending && conn->CanChainCommits()) {
        // The commit opens the transaction the next run starts in.
        {
          std::lock_guard<std::mutex> lock(FPartMutex);
          FCommitError = nullptr;
          FPartCommit = true;
        }
        FCommitPending = true;
        FChainOpen = true;
        FPartWake.notify_all();
        return;
      }
      if (FRunOwn && FChainRuns)
        FChainOpen = conn->CommitAndChain();
      else
        EndRun(*conn, FRunOwn);
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (error) {
    if ((FRunBegun || FRunChained) && conn && conn->Connected()) UndoRun(*conn, FRunOwn);
    std::rethrow_exception(error);
  }
}

void TUniQuery::CancelParts() noexcept {
  if (!FRunOpen) {
    EndChain();
    return;
  }
  WaitPart();
  FRunOpen = false;
  {
    std::lock_guard<std::mutex> lock(FPartMutex);
    FPartError = nullptr;
  }
  if ((FRunBegun || FRunChained) && FConnection && FConnection->Connected()) UndoRun(*FConnection, FRunOwn);
}

void TUniQuery::EndChain() noexcept {
  if (FCommitPending) {
    WaitCommitTask();
    std::lock_guard<std::mutex> lock(FPartMutex);
    if (FCommitError) {
      // The commit failed and opened nothing: no run is to follow it any
      // more, so none is kept from running (its error waits for
      // WaitCommit).
      FChainOpen = false;
      if (!FRunOpen) FPartError = nullptr;
    }
  }
  if (!FChainOpen) return;
  FChainOpen = false;
  if (!FConnection || !FConnection->Connected() || !FConnection->InTransaction()) return;
  try {
    FConnection->Commit();
  } catch (const std::exception&) {
    // Nothing was written in it; whatever the server still holds of it
    // goes, so that later statements are not left uncommitted in it.
    try {
      FConnection->Rollback();
    } catch (const std::exception&) {
    }
  }
}

void TUniQuery::RunCountQuery() {
  FRecordCount = -1;
  FCountError.clear();
  std::string word = FirstWord(FSQL);
  if (word != "select" && word != "with") return;
  try {
    TUniQuery count(FConnection);
    count.SetSQL("select count(*) from (" + FSQL + ") tabulon_count");
    for (int i = 0; i < count.Params().Count(); ++i)
      CopyValue(count.Params()[i], FParams.ParamByName(count.Params()[i].Name()));
    count.Open();
    FRecordCount = count.Eof() ? 0 : count.Fields(0).AsInteger();
  } catch (const Exception& e) {
    FCountError = e.Message();
  }
}

void TUniQuery::Open() {
  CancelParts();
  TUniConnection& conn = CheckConnection();
  Close();
  FRecordCount = -1;
  FCountError.clear();
  const bool streaming = FUniDirectional;
  if (streaming && FOptions.QueryRecCount) RunCountQuery();
  int64_t affected = 0;
  if (FPositions.empty()) {
    FCursor = conn.Driver().OpenDirect(FSQL, streaming, affected);
  } else {
    EnsurePrepared();
    FCursor = FStatement->Open(FPositions, streaming, affected);
  }
  FRowsAffected = affected;
  if (!FCursor) return;
  const auto& descs = FCursor->Fields();
  for (size_t i = 0; i < descs.size(); ++i)
    FFields.push_back(std::make_unique<TUniField>(this, static_cast<int>(i), descs[i]));
  if (!streaming) {
    FRecordCount = FCursor->RowCount();
    // A provider that cannot tell counts with a query of its own.
    if (FRecordCount < 0 && FOptions.QueryRecCount) RunCountQuery();
  }
  FEof = !FCursor->Fetch();
  FRecNo = FEof ? 0 : 1;
}

void TUniQuery::Close() {
  FCursor.reset();
  FFields.clear();
  FEof = true;
  FRecNo = 0;
}

void TUniQuery::Next() {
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
  return !FCursor || FEof || FCursor->IsNull(column);
}

std::string_view TUniQuery::ValueText(int column) const {
  if (ValueIsNull(column)) return {};
  std::string_view v = FCursor->Value(column);
  if (FOptions.TrimFixedChar && FFields[static_cast<size_t>(column)]->DataType() == TFieldType::ftFixedChar)
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

void TUniQuery::ConnectionClosing() {
  CancelParts();
  Close();
  FStatement.reset();
  FPrepared = false;
}

void TUniQuery::ConnectionDestroyed() {
  ConnectionClosing();
  FConnection = nullptr;
}
