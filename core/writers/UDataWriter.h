// The writer contract: a destination of rows for the run engine.
//
// Per run: [InitBySourceTableStruct] [ReadSourceSample] BeforeWork, then per
// row NewRow, SetValue for each column, Write; FlushBatch when IsBatchWriter;
// EndEmptySource when an item had no record at all; AfterWork. A writer
// that clears its destination ("Replace") does so when the first row is
// ready to be written (its first Write), so that a load whose every row
// fails leaves the destination as it was. Column indexes are 0-based in source column order. SetValue
// receives a view that is valid only during the call: a writer that keeps
// the text copies it into its own buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "USampleRows.h"

class TStringList;
class TTableStruct;

class TDataWriter {
public:
  TDataWriter() = default;
  virtual ~TDataWriter() = default;
  TDataWriter(const TDataWriter&) = delete;
  TDataWriter& operator=(const TDataWriter&) = delete;

  // The destination column names, in the order in which SetValue indexes
  // them. The list stays the writer's.
  virtual const TStringList& GetFieldNames() = 0;
  // Once before the first row of a run (folder to one table: first item only).
  virtual void BeforeWork() {}
  // Once after the last row (folder to one table: last item only).
  virtual void AfterWork() {}
  virtual void NewRow() {}
  virtual void SetValue(int i, std::string_view value) {}
  // Writes the current row or adds it to the batch; failures raise. A
  // failure that also rejects rows taken earlier raises ERowsRejected with
  // them (so may FlushBatch and AfterWork). The writer numbers the rows it
  // is given by Write from 0, in order, from BeforeWork on and again from 0
  // after every FlushBatch (a failing Write takes its number too); reports
  // of rows (ERowsRejected, perhaps committed rows) name them by these
  // numbers.
  virtual void Write() {}
  // Rows are buffered and failures reported per batch: a failing Write or
  // FlushBatch rejects the rows its ERowsRejected names, not the current
  // record.
  virtual bool IsBatchWriter() { return false; }
  // Writes the rows still buffered.
  virtual void FlushBatch() {}
  // The work's source ended without any record (an empty file): a writer
  // that clears its destination when its first row is ready ("Replace")
  // clears it now, as the source asks. A writer of an item whose records
  // all failed is not told this, and so leaves its destination as it was.
  virtual void EndEmptySource() {}
  // One line naming the destination ("To Table: " + table ...).
  virtual std::string GetDescription() { return {}; }
  // For a writer that emptied its destination in this work ("Replace"):
  // one line telling how many rows the destination holds now; empty for
  // any other. Asked for the log of an item that did not end well (the
  // table emptied, the rows of the source not all written).
  virtual std::string ReplacedTableState() { return {}; }
  // What the log should state about the rows written since the last call
  // (rows an update found no row for ...), or the empty text; asked once
  // the rows of an item are written.
  virtual std::string TakeNotice() { return {}; }
  // How many more rows may be rejected before the run stops (its error
  // limit), asked by a writer that writes again, one by one, rows it
  // buffered: it stops trying rows that would only wait once the limit is
  // reached. Null, or a value below 0, for no limit.
  void SetErrorAllowance(std::function<int64_t()> allowance) { FErrorAllowance = std::move(allowance); }
  const std::function<int64_t()>& ErrorAllowance() const { return FErrorAllowance; }
  // Rows the writer sent whose outcome it could not find out (the answer to
  // their commit was lost, and nothing could tell whether the destination
  // kept them): they may be stored or not. The writer never writes them
  // again, and they are neither written nor rejected rows. rows: their
  // numbers (see Write), in any order; texts: each row in the rejected-rows
  // file's form (its values double-quoted, joined by ",", ended by CR LF),
  // in the order of rows; reason: why their outcome is not known;
  // transaction: the id of the prepared two-phase transaction that holds
  // them on the server, where one does (empty otherwise). They are told
  // from Write, FlushBatch or AfterWork, before the call returns.
  using TPerhapsCommittedHandler =
      std::function<void(const std::vector<int64_t>& rows, const std::vector<std::string>& texts,
                         const std::string& reason, const std::string& transaction)>;
  void SetOnPerhapsCommitted(TPerhapsCommittedHandler handler) { FOnPerhapsCommitted = std::move(handler); }
  // Tells such rows to the handler; false when none is set (the writer then
  // names them itself and fails its AfterWork).
  bool TellPerhapsCommitted(const std::vector<int64_t>& rows, const std::vector<std::string>& texts,
                            const std::string& reason, const std::string& transaction = {}) {
    if (!FOnPerhapsCommitted) return false;
    FOnPerhapsCommitted(rows, texts, reason, transaction);
    return true;
  }
  // Where the writer tells, as they happen, the warnings and errors of its
  // work that belong to no row (a write session refused or lost, a
  // cluster's limits, a commit whose answer was lost, rows that may not
  // have been committed): the run's log. error: an error rather than a
  // warning. Unset: the program's log alone.
  using TNoticeOutput = std::function<void(const std::string& line, bool error)>;
  void SetNoticeOutput(TNoticeOutput output) { FNoticeOutput = std::move(output); }
  const TNoticeOutput& NoticeOutput() const { return FNoticeOutput; }
  // Tells line there (or, unset, to the program's log).
  void Notice(const std::string& line, bool error = false) const;
  // Called now and then (a few times a second) while the writer waits for
  // the server: lets the interface handle its messages (and the user press
  // Stop), and tells whether the run was stopped. A writer that sees it
  // stopped ends the statements it runs and writes no more rows: the rows
  // not written are rejected. Unset: the run is never stopped.
  void SetWaitCheck(std::function<bool()> check) { FWaitCheck = std::move(check); }
  const std::function<bool()>& WaitCheck() const { return FWaitCheck; }
  // How a writer that numbers its rows (from 0, again after BeforeWork and
  // each FlushBatch) names a row to the user: the record of the source.
  // Null: the row's own number.
  void SetRowNumbering(std::function<int64_t(int64_t)> numbering) { FRowNumbering = std::move(numbering); }
  const std::function<int64_t(int64_t)>& RowNumbering() const { return FRowNumbering; }
  virtual bool NeedSourceTableStruct() { return true; }
  virtual void InitBySourceTableStruct(const TTableStruct& source) {}
  virtual bool NeedSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows& sample) {}

  // "DataWriter class " + class name + CR LF + " Desc: " + GetDescription.
  std::string Describe();
  // The count of GetFieldNames.
  int GetFieldCount();

private:
  std::function<int64_t()> FErrorAllowance;
  TPerhapsCommittedHandler FOnPerhapsCommitted;
  TNoticeOutput FNoticeOutput;
  std::function<bool()> FWaitCheck;
  std::function<int64_t(int64_t)> FRowNumbering;
};
