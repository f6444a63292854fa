// The writer of a database table on the data-access layer. It chooses a
// write executor by a write-method name and forwards every row call to it.
// Rows are numbered from 0 and the number restarts after every flush. Rows
// rejected after they were taken (a failed batch, rows a lost transaction
// or a failed last commit undid) travel up with the failure as
// ERowsRejected, from Write, FlushBatch or AfterWork. Rows whose commit got
// no answer and whose outcome could not be found out are told to the run
// (TDataWriter::SetOnPerhapsCommitted); where no one takes them, they are
// logged and AfterWork fails naming them.
//
// "Replace" empties the table once per work, when the first row the server
// takes is ready to be written, or at EndEmptySource; a Replace that stores
// no row leaves the table as it was, and one that cannot empty the table
// fails (EWriterFailure) with the table as it was. It changes nothing else:
// how it finds out whether the server takes a row is chosen per work from
// the table's facts (ReplaceWayFor), so as to leave no trace of itself:
// - A table whose engine can undo, without triggers, whose facts could all
//   be read, that no other table's foreign key names (truncate would be
//   refused) and whose rows leave no column to a default that reads a
//   sequence (TryThenTruncate): each row is first tried in a transaction
//   that is rolled back, through the load's own statement made a REPLACE,
//   so that the old rows that collide with it are out of the way (the row
//   is judged against the table as it will be: a repeated key does not hide
//   the server's real refusal). A row refused is rejected with the server's
//   message and the table keeps its rows. Once a row is not refused the
//   table is truncated and the row written as any other. An insert that is
//   undone still moves an auto-increment counter on: the try is made with
//   the server's next value set below the counter (insert_id), which moves
//   nothing; where no such value is free the table goes the delete way
//   below. (A value the row gives its auto-increment column above the
//   counter moves it as the row's own write would.)
// - A table whose engine cannot undo (MyISAM, Aria ...), whose rows leave no
//   column to a sequence (TryOnCopyThenTruncate): nothing done to it can be
//   undone, so each row is tried on an empty temporary copy of it (CREATE
//   TEMPORARY TABLE ... LIKE: its columns, keys and checks, not its
//   triggers), then truncate as above. Where no copy can be made, or a
//   sequence would move, the table is truncated when the first row is
//   ready, without a try (EmptyFirst).
// - Every other table (triggers, or triggers and facts that cannot be read,
//   a table others reference, sequences; DeleteWithFirstRow): no try, whose
//   triggers would fire and whose sequences would move. The old rows are
//   deleted in the transaction that writes the first row, and that
//   transaction is committed only once the server took a row; rows refused
//   before it are rejected, each written once, as any load writes them.
//   Where no row is taken the transaction is rolled back: the table keeps
//   its rows (an engine that cannot undo keeps nothing it deleted).
// - Where truncate is refused, the rows are deleted as in the last way.
//   Before any delete the foreign keys of other tables that name the table
//   are read: where deleting its rows would delete or change rows of those
//   tables (ON DELETE CASCADE, SET NULL, SET DEFAULT), or they cannot be
//   read, nothing is changed and the work fails naming them; RESTRICT and NO
//   ACTION fail as the delete fails, where rows of theirs name the table's.
// The log states how many rows the table held before (TakeNotice); after a
// work that emptied the table, ReplacedTableState tells how many it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UCommitDecider.h"
#include "UDBWriteExecutor.h"
#include "UDestTableInfo.h"
#include "UDBWriter.h"
#include "USqlCreator.h"
#include "UUniQuery.h"
#include "UWriteMethod.h"
#include "UWriteSettings.h"

class TUniDBWriter : public TDBWriter {
public:
  TUniDBWriter();
  ~TUniDBWriter() override;

  // The destination connection (called once by the factory).
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FQuery->Connection(); }

  void BeforeWork() override;
  void AfterWork() override;
  void NewRow() override;
  void SetValue(int i, std::string_view value) override;
  void Write() override;
  // True unless the write method is OneByOne or SimpleUpsert (also before
  // the first work chose one).
  bool IsBatchWriter() override;
  void FlushBatch() override;
  void EndEmptySource() override;
  // "Replace" has not emptied the table yet.
  bool EmptyPending() const { return FEmptyPending; }
  std::string ReplacedTableState() override;

  // How "Replace" finds out whether the server takes a row before the table
  // is emptied (see above).
  enum class TReplaceWay { TryThenTruncate, TryOnCopyThenTruncate, EmptyFirst, DeleteWithFirstRow };
  // The way for a table of those facts (null: none known) written with
  // those columns.
  static TReplaceWay ReplaceWayFor(const TDestTableInfo* table, const TStringList& fieldNames);
  // "To Table: " + the qualified table name.
  std::string GetDescription() override;
  // How many rows of an update matched no row of the table since the last
  // call, as a line for the log; empty when every row found its row.
  std::string TakeNotice() override;

  TSqlCreator& SqlCreator() { return *FSqlCreator; }
  // The method of the current or last work; none before the first.
  std::optional<TWriteMethod> WriteMethod() const { return FWriteMethod; }
  TDBWriteExecutor* Executor() const { return FExecutor.get(); }
  int64_t RowIndex() const { return FRowIndex; }

  // Sets the write method for the works that follow, in place of the one
  // ChooseWriteMethod would choose; none lets ChooseWriteMethod choose again.
  void SetWriteMethod(std::optional<TWriteMethod> writeMethod) { FForcedWriteMethod = writeMethod; }
  // The settings of the works that follow, handed in by whoever starts the
  // run (the table destination options); until then the defaults.
  void SetWriteSettings(const TWriteSettings& settings) { FWriteSettings = settings; }
  const TWriteSettings& WriteSettings() const { return FWriteSettings; }
  // The settings' server sessions that write batches side by side (1:
  // everything on the logon's connection).
  void SetWriteSessions(int sessions) { FWriteSettings.Sessions = sessions; }
  int WriteSessions() const { return FWriteSettings.Sessions; }
  // The settings' wait of the decision on a lost commit, in seconds.
  int DecideSeconds() const { return FWriteSettings.DecideSeconds; }
  // What decides the work's lost commits (begun by the writer of a kind
  // that has one, for each work).
  TCommitDecider& CommitDecider() { return FDecider; }

protected:
  void TableStructChanged() override;
  // Sets WriteMethod. [always OneByOne]
  virtual void ChooseWriteMethod() { FWriteMethod = TWriteMethod::OneByOne; }
  // At the start of BeforeWork; setting FCancelled ends BeforeWork. [nothing]
  virtual void BeforeWorkHook() {}
  // After the table was emptied, before the executor is made. [nothing]
  virtual void BeforeExecutorHook() {}
  // At the end of AfterWork. [nothing]
  virtual void AfterWorkHook() {}
  // Gives a new executor the writer's settings before its BeforeWork.
  virtual void ConfigureExecutor(TDBWriteExecutor& executor) {}
  // What is known of the destination table for this work; null: nothing.
  virtual const TDestTableInfo* DestFacts() { return nullptr; }

  TUniQuery& Query() { return *FQuery; }
  std::optional<TWriteMethod> FWriteMethod;
  bool FCancelled = false;

private:
  // What a try found out of a row.
  enum class TVerdict {
    Taken,      // the server takes it (or nothing was to be tried)
    Refused,    // the row's own fault: the server's message says why
    Undecided,  // a lock, a conflict: its own write will tell
    NoTry,      // it cannot be tried without a trace: the delete way
  };
  // While "Replace" waits to empty the table: writes the row given to
  // Write. True when the writer wrote it itself (with the delete); false
  // when the table was emptied now and the executor is to write it; raises
  // the row's rejection when the server refuses it (the table keeps its
  // rows).
  bool WritePendingRow(int64_t row);
  // The tries of each way; refusal: the server's message.
  TVerdict TryOnTable(std::string& refusal);
  TVerdict TryOnCopy(std::string& refusal);
  // Truncates the table; false, with the error kept, when refused.
  bool Truncate();
  // The rows the table holds, on the writer's session; -1 when they cannot
  // be counted.
  int64_t CountHeld();
  // The same, counted in ranges of the first column of its first key side
  // by side on sessions of their own, where that column holds whole
  // numbers over a wide range; nullopt otherwise.
  std::optional<int64_t> CountHeldInRanges();
  // Writes the row in the transaction that deletes the old rows (opened
  // with the first such row): see WritePendingRow.
  bool WriteWithDelete(int64_t row);
  // Raises, changing nothing, where deleting the table's rows would reach
  // rows of other tables.
  void CheckDeleteReachesNoOtherTable();
  // Opens the transaction that deletes the old rows (after the check
  // above); false where the provider cannot delete and its error is let
  // pass (DBF: "Cannot open file").
  bool OpenDelete();
  // Empties the table now (a source without records).
  void EmptyNow();
  // Ends the wait without a row taken: the old rows are kept.
  void AbandonPending() noexcept;
  void DropCopy() noexcept;
  // Binds the open row's values to q's parameters, as the executors bind
  // them; false when the row would not fit in a statement the server takes
  // (the executor rejects it without sending it).
  bool BindPendingRow(TUniQuery& q);
  // Runs q, prepared once, on the writer's connection.
  static void RunPrepared(TUniQuery& q);
  [[noreturn]] void RejectPendingRow(int64_t row, const std::string& refusal);
  void TellRemoved(int64_t removed);
  std::unique_ptr<TDBWriteExecutor> MakeExecutor() const;
  TDBWriteExecutor& CheckExecutor() const;

  std::unique_ptr<TSqlCreator> FSqlCreator;
  std::unique_ptr<TUniQuery> FQuery;
  std::unique_ptr<TDBWriteExecutor> FExecutor;
  int64_t FRowIndex = 0;
  bool FEmptyPending = false;
  TReplaceWay FReplaceWay = TReplaceWay::DeleteWithFirstRow;
  // The table was emptied in this work (for ReplacedTableState).
  bool FEmptied = false;
  // Truncate was refused in this work: its error, and the server's number.
  bool FTruncateRefused = false;
  std::string FTruncateError;
  int FTruncateCode = 0;
  // The transaction that deleted the old rows is open: FRemoved rows.
  bool FDeleteOpen = false;
  int64_t FRemoved = 0;
  // The load's statement for the rows the writer writes itself, and the
  // try's (REPLACE, or the INSERT into the copy), each prepared once per
  // work. FTryInsert: the REPLACE was refused (no DELETE privilege): the try
  // inserts, and a repeated key decides nothing.
  std::unique_ptr<TUniQuery> FRowQuery;
  std::unique_ptr<TUniQuery> FTryQuery;
  bool FTryInsert = false;
  std::string FCopyName;  // the temporary copy, while it exists
  bool FNoCopy = false;   // none can be made
  // The open row's values while the table waits to be emptied (given: the
  // row gives the column a value).
  std::vector<std::string> FPendingValues;
  std::vector<char> FPendingGiven;
  std::string FNotice;  // lines for the log, taken by TakeNotice
  std::optional<TWriteMethod> FForcedWriteMethod;
  TWriteSettings FWriteSettings;
  TCommitDecider FDecider;
};
