// The contract of the write executors: the way a database writer puts its
// rows into the destination table (array-bound batches, row by row ...). The
// writer makes one executor per work, hands it its SQL text creator, the
// destination field names and its statement object, and forwards every row
// call to it. A call that rejects rows taken earlier (a failed batch, rows a
// lost transaction undid) raises ERowsRejected, which carries those rows,
// their text for the rejected-rows file and their write errors; over the
// work, at most 50 errors are written down, then one line
// "Write Error Count>50" and none after it.
//
// Values are converted to their column's type before they are bound: a
// value that cannot be written as the value it is (text in a number column,
// a fraction in an integer column) raises, so that its row is rejected
// rather than written as NULL, zero or a rounded number.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "UFieldTypes.h"
#include "UStringList.h"
#include "UWritePlan.h"

#include "UCommitDecider.h"

class TRecordList;
class TSqlCreator;
struct TColumnValue;
struct TDestTableInfo;
struct TStatementTemplate;
class TUniParam;
class TUniQuery;

class TDBWriteExecutor {
public:
  TDBWriteExecutor() = default;
  virtual ~TDBWriteExecutor() = default;
  TDBWriteExecutor(const TDBWriteExecutor&) = delete;
  TDBWriteExecutor& operator=(const TDBWriteExecutor&) = delete;

  // Writes the rows still buffered; an executor that buffers none does
  // nothing.
  virtual void Flush() {}
  virtual void BeforeWork() = 0;
  virtual void AfterWork() = 0;
  // row: the writer's number of the row, from 0 and back to 0 after every
  // flush of the writer (TUniDBWriter::FlushBatch).
  virtual void Write(int64_t row) = 0;
  virtual void SetValue(int64_t row, int column, std::string_view value) = 0;
  virtual void NewRow() {}
  // Keeps the statement object (lent by the writer).
  virtual TDBWriteExecutor& SetConnection(TUniQuery* query);

  void SetSqlCreator(TSqlCreator* creator) { FSqlCreator = creator; }
  void SetFieldNames(const TStringList* names) { FFieldNames = names; }

  // The largest statement the server takes (its max_allowed_packet for the
  // session); 0 or less for no limit. Rows are measured as they are bound:
  // a row that alone would make a larger statement is rejected without
  // being sent (the server would drop the connection), and batches are cut
  // short before they grow larger.
  void SetPacketLimit(int64_t bytes) { FPacketLimit = bytes; }
  // The destination table as the writer read it (lent; may be null), the
  // plan made from it (sessions, order, writing a failed piece again), and
  // the bytes the rows held in batches may take across every session (0: no
  // bound beyond the packet limit).
  void SetDestTable(const TDestTableInfo* table) { FDestTable = table; }
  void SetWritePlan(const TWritePlan& plan) {
    FPlan = plan;
    FWriteSessions = plan.Sessions < 1 ? 1 : plan.Sessions;
  }
  const TWritePlan& WritePlan() const { return FPlan; }
  // What decides a commit whose answer was lost (lent by the writer, which
  // begins and ends it with the work); unset, one of the executor's own,
  // never begun (no two-phase transactions, no look-up).
  void SetCommitDecider(TCommitDecider* decider) { FDecider = decider ? decider : &FOwnDecider; }
  TCommitDecider& CommitDecider() const { return *FDecider; }
  virtual void SetBufferBytes(int64_t bytes) { FBufferBytes = bytes; }
  int64_t PacketLimit() const { return FPacketLimit; }
  // The rows one transaction may hold: rows, or fewer where the cluster
  // the table lives on replicates fewer in one write set.
  int64_t WriteSetRows(int64_t rows) const;
  // The bytes of values one transaction may hold within the cluster's
  // write-set size (keys and row headers travel beside the values: half
  // of it); 0 for no limit.
  int64_t WriteSetBytes() const;
  // Says once in the log (for the item) that the cluster's limits keep
  // transactions to rows rows (and WriteSetBytes bytes), when they are
  // below what the executor would hold otherwise (wantedRows, wantedBytes;
  // 0 for no bound).
  void NoteWriteSetLimits(int64_t wantedRows, int64_t wantedBytes) const;
  // Bytes the value at a position of the parameter takes in a statement:
  // its indicator, its length and its data.
  static int64_t BoundBytes(const TUniParam& param, int position);
  // Bytes of a statement beside its values, for a statement of n
  // parameters.
  static int64_t StatementOverhead(int64_t n) { return 64 + 3 * n; }
  // Raises, naming the limit, when a row of rowBytes bound bytes cannot be
  // sent in one statement of n parameters.
  void CheckRowFitsPacket(int64_t rowBytes, int64_t n) const;

  // The rows of an update whose key matched no row of the table since the
  // last call; zeroes the count.
  int64_t TakeUnmatchedRowCount() {
    const int64_t n = FUnmatchedRowCount;
    FUnmatchedRowCount = 0;
    return n;
  }
  // The errors written down for the rows of the last report (see
  // BeginReport), or since the work began.
  const TStringList& Errors() const { return FErrors; }

  // How many more rows may be rejected before the run stops (below 0: no
  // limit); see TDataWriter::SetErrorAllowance.
  void SetErrorAllowance(std::function<int64_t()> allowance) { FErrorAllowance = std::move(allowance); }
  // Receives the rows whose commit was sent but whose outcome could not be
  // found out (see TDataWriter::TellPerhapsCommitted, which the writer sets
  // here): true when they were taken, false when no one takes them.
  using TPerhapsCommittedReceiver =
      std::function<bool(const std::vector<int64_t>& rows, const std::vector<std::string>& texts,
                         const std::string& reason, const std::string& transaction)>;
  void SetPerhapsCommittedReceiver(TPerhapsCommittedReceiver receiver) { FPerhapsReceiver = std::move(receiver); }
  // Where the warnings and errors of the work that belong to no row go
  // (see TDataWriter::SetNoticeOutput); unset: the program's log.
  void SetNoticeOutput(std::function<void(const std::string&, bool)> output) { FNoticeOutput = std::move(output); }
  // Asked while the executor waits for the server: whether the run was
  // stopped (see TDataWriter::SetWaitCheck).
  void SetWaitCheck(std::function<bool()> check) { FWaitCheck = std::move(check); }
  // How a row's number is shown in Errors and the reports (the record of
  // the source, see TDataWriter::SetRowNumbering); null: as it is.
  void SetRowNumbering(std::function<int64_t(int64_t)> numbering) { FRowNumbering = std::move(numbering); }
  int64_t ShownRowNumber(int64_t row) const { return FRowNumbering ? FRowNumbering(row) : row; }
  // Rows whose commit was sent but whose outcome could not be found out
  // (the server's answer was lost and the table has no key to look them up
  // by): they are neither counted as rejected nor in the rejected-rows file.
  int64_t PerhapsCommittedRows() const { return FPerhapsCommitted; }
  // Of these, the rows no receiver took, and their lines "Perhaps
  // committed ..." (the reason, then a row each), each ended by CR LF.
  int64_t UntoldPerhapsCommittedRows() const { return FUntoldPerhaps; }
  const std::string& UntoldPerhapsCommittedText() const { return FUntoldPerhapsText; }
  int WriteErrorCount() const { return FWriteErrorCount; }
  int BatchSize() const { return FBatchSize; }
  // Rows one transaction of the writer holds at most.
  virtual int64_t TransactionRows() const { return FBatchSize; }
  int64_t RowIndex() const { return FRowIndex; }
  bool UseUnicode() const { return FUseUnicode; }

  // Makes inner, an executor this one writes some of its rows with again
  // (the loader's rows of a failed portion, one by one), work and report as
  // part of this one: the statement's creator and field names, the packet
  // limit, the table and its plan, the decider, the error allowance left,
  // and its perhaps-committed rows, notices, wait check and row names.
  // inner numbers its rows by their place in what it is given; number
  // turns such a place into this executor's number of the row.
  void WireInner(TDBWriteExecutor& inner, std::function<int64_t(int64_t)> number);

  // Writes down "At: " + row + ", " + message (+ CR LF + row text unless the
  // message is a value-too-large error) in Errors and the log while fewer
  // than 50 were written down in the work; then the line
  // "Write Error Count>50" once, and nothing after it.
  void AddWriteError(int64_t row, const std::string& message, const std::string& rowText);
  static bool IsValueTooLargeError(std::string_view message);
  // The values each in double quotes (inner double quotes doubled, line
  // breaks kept), joined by "," and ended by CR LF: the rejected-rows file's
  // form of a row.
  static void AppendBadRow(std::string& out, const std::vector<std::string>& values);
  // Binds a value the creator's converter gave at an array position of a
  // parameter; raises for a value to reject.
  static void BindConverted(TUniParam& param, int position, const TColumnValue& value);
  // The row in that form.
  static std::string BadRowText(const std::vector<std::string>& values) {
    std::string out;
    AppendBadRow(out, values);
    return out;
  }

protected:
  // The rows a call rejects are reported together: the report starts
  // empty, Reject adds a row (its rejected-rows file line, its error and its
  // number), and EndReport raises ERowsRejected when it names rows.
  void BeginReport();
  void Reject(const std::vector<std::string>& record, int64_t number, const std::string& message);
  void EndReport();
  // How many more rows may be rejected before the run stops, as the run
  // says now (below 0: no limit).
  int64_t ErrorAllowanceNow() const { return FErrorAllowance ? FErrorAllowance() : -1; }
  // Raises the report made so far as ERowsRejected, with e's message after
  // its own, when it names rows; else raises e again. For a call that fails
  // after rejecting rows, so that they are not lost with the failure.
  [[noreturn]] void RaiseWithReport(const std::exception& e);
  // Whether the report being made names the row.
  bool InReport(int64_t number) const;
  // Rows rejected by the report being made.
  int64_t RowsInReport() const { return static_cast<int64_t>(FRejectedRows.size()); }
  // Whether the run's error limit leaves room for another rejected row,
  // counting the rows of the report being made.
  bool MayRejectMore() const;
  // Tells the rows (by number) whose commit had no answer and whose outcome
  // could not be found out to the receiver; texts: each row in the
  // rejected-rows file's form (BadRowText), in the order of numbers. Without
  // a receiver that takes them they are logged: one error line "Perhaps
  // committed (" + reason + ") ..." naming their numbers, then a line
  // "Perhaps committed: " + text for each, and kept as untold.
  // transaction: the prepared two-phase transaction that holds them, if
  // any (it is named in the lines).
  void ReportPerhapsCommitted(const std::vector<int64_t>& numbers, const std::vector<std::string>& texts,
                              const std::string& reason, const std::string& transaction = {});
  // A destination that lives in the logon's session (a temporary table:
  // the plan's BoundToLogon). The rows committed to it are noted (by number
  // since the last flush, the count of those before), so that they can be
  // named lost should the session go, and the table with it.
  void NoteCommittedToSessionTable(int64_t number);
  // The writer numbers its rows from 0 again (a flush).
  void SessionTableNumbersRestart();
  // The session the table lived in is lost (why): the rows committed to it
  // are added to the report, counted as rejected (no text for the
  // rejected-rows file, one error line naming them for all), and the text
  // of the failure is kept (SessionTableLost) for every later call, which
  // fails with it.
  void LoseSessionTable(const std::string& why);
  const std::string& SessionTableLost() const { return FSessionTableLost; }

  // A warning (or, error, an error) of the work that belongs to no row, for
  // the run's log.
  void Notice(const std::string& line, bool error = false) const;
  const std::function<bool()>& WaitCheck() const { return FWaitCheck; }

  void ReadUseUnicode();
  // Binds the column's value, as the creator's converter reads it, at an
  // array position of the column's parameter; raises for a value that
  // cannot be written as it is.
  void BindValue(TUniParam& param, int position, int column, std::string_view value);
  // Of the records (indices of records, whose values are as received;
  // given, when not null, tells which values each gives, record k's column
  // c at k * columns + c), how many the table holds by the decider's
  // look-up key, their key values read as the statement reads them, asked
  // on onSession; -1 where that cannot be exact (no key, a key value not
  // given or not readable).
  int64_t CountStoredRecords(const TRecordList& records, const std::vector<int64_t>& which,
                             const std::vector<char>* given, const TCommitDecider::TOnSession& onSession);

  // For the executors that write values as SQL literals: the open row's
  // literal per column ("null" for a column the row gives no value) and
  // its values as received.
  void ResetLiterals(int columns);
  void ClearLiterals();
  // Converts the value by the creator's converter and keeps its literal;
  // raises who + " " + field name + CR LF + the reason for a value that
  // cannot be written as it is.
  void SetLiteral(int column, std::string_view value, const char* who);
  // The template with the open row's literals in its slots, appended to out.
  void AppendWithLiterals(std::string& out, const TStatementTemplate& t) const;
  std::vector<std::string> FLiterals;
  std::vector<char> FNulls;
  std::vector<std::string> FOpenValues;

  int64_t FRowIndex = 0;
  TUniQuery* FQuery = nullptr;
  int FBatchSize = 1;
  int64_t FPacketLimit = 0;
  const TDestTableInfo* FDestTable = nullptr;
  TWritePlan FPlan;
  int FWriteSessions = 1;  // the plan's sessions
  int64_t FBufferBytes = 0;
  TStringList FErrors;
  int64_t FUnmatchedRowCount = 0;
  int FWriteErrorCount = 0;
  bool FUseUnicode = false;
  const TStringList* FFieldNames = nullptr;
  TSqlCreator* FSqlCreator = nullptr;
  // What decides a lost commit (SetCommitDecider).
  TCommitDecider* FDecider = &FOwnDecider;

private:
  TCommitDecider FOwnDecider;
  std::vector<std::pair<int64_t, int64_t>> FSessionTableSpans;
  int64_t FSessionTableEarlier = 0;
  std::string FSessionTableLost;
  std::function<int64_t()> FErrorAllowance;
  std::function<void(const std::string&, bool)> FNoticeOutput;
  std::function<bool()> FWaitCheck;
  std::function<int64_t(int64_t)> FRowNumbering;
  int64_t FPerhapsCommitted = 0;
  int64_t FUntoldPerhaps = 0;
  std::string FUntoldPerhapsText;
  TPerhapsCommittedReceiver FPerhapsReceiver;
  std::vector<int64_t> FRejectedRows;
  std::string FBadRowsText;
  std::string FFailedNumbers;
};
