// The rows of one query for a grid: fetched from the server in blocks as they
// are asked for, a current record with an edit buffer, and cell changes kept
// as cached updates until ApplyUpdates writes them to the table.
//
// A result that is not fetched whole stays on the server: on a MySQL
// connection in a read-only cursor of the server, read FetchRows rows per
// round trip on the connection the query was given. That connection runs
// other statements (and applies the cached updates) while the rows are
// read, the query sees the session's variables and temporary tables, and
// closing the result discards the rows not read.
//
// Rows are kept as they arrive: per storage block one text buffer and the
// end offset of every value, so holding a row costs its bytes and one offset
// per value.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UUniConnection.h"
#include "UUniField.h"
#include "UUniQuery.h"

class Exception;

// A cell value: nullopt is NULL.
using TCellValue = std::optional<std::string>;

class TQueryDataSet {
public:
  enum class TEvent { Opened, Closed, RowsAdded, RecordChanged, DataChanged, Scrolled };
  enum class TState { Inactive, Browse, Edit };
  using TListener = std::function<void(TEvent event, int64_t row)>;
  // A failed update while applying: the error and whether to go on with the
  // next row (false aborts, the default).
  using TUpdateErrorEvent = std::function<void(const Exception& e, bool& goOn)>;

  explicit TQueryDataSet(TUniConnection* connection = nullptr);
  ~TQueryDataSet();
  TQueryDataSet(const TQueryDataSet&) = delete;
  TQueryDataSet& operator=(const TQueryDataSet&) = delete;

  // The connection of the query and of the updates.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FConnection; }
  // The query itself: SQL text, parameters, options. A script may open it.
  TUniQuery& Query() { return *FQuery; }

  // "FetchAll" false (the default): rows stream and are fetched as asked for.
  bool FetchAll() const { return FFetchAll; }
  void SetFetchAll(bool v) { FFetchAll = v; }
  // Rows read per fetch when the grid asks for more (at least 1).
  int FetchRows() const { return FFetchRows; }
  void SetFetchRows(int v) { FFetchRows = v < 1 ? 1 : v; }
  // Cell changes are kept until ApplyUpdates (true) or written at Post.
  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool v) { FCachedUpdates = v; }
  // Find the record count when opening (the query's QueryRecCount option).
  bool QueryRecCount() const { return FQuery->Options().QueryRecCount; }
  void SetQueryRecCount(bool v) { FQuery->Options().QueryRecCount = v; }

  // Opens the query (see the class comment) and fetches the first block.
  // The query's error leaves it; the data set is then closed.
  void Open();
  // Takes over a query that something else (a script) has opened.
  void OpenFromQuery();
  void Close();
  bool Active() const { return FState != TState::Inactive; }
  TState State() const { return FState; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const TUniFieldDesc& Field(int index) const { return FFields.at(static_cast<size_t>(index)); }
  // Index of the field of that name (letter case ignored), -1 when none.
  int FieldIndex(std::string_view name) const;
  const std::string& DisplayFormat(int index) const { return FFormats.at(static_cast<size_t>(index)); }
  // The numeric display formats of the fields (NumericDisplayFormat, also
  // set on the open query's fields), kept for the rows; decimals keep the
  // server's text (no display format).
  void TakeDisplayFormats();
  // The text a grid shows: the value through the field's display format
  // (FormatDisplayValue); empty for NULL.
  std::string DisplayText(int64_t row, int column) const;

  // Rows fetched so far.
  int64_t RowCount() const { return FRowCount; }
  bool AllFetched() const { return FAllFetched; }
  // Fetches up to count more rows; returns how many came.
  int64_t FetchMore(int64_t count);
  // Fetches until row exists; false when the result has fewer rows.
  bool EnsureRow(int64_t row);
  // The record count of the query's option (-1 when unknown or off).
  int64_t RecordCount() const { return FRecordCount; }

  // The value as it stands: edit buffer, cached change, applied change, then
  // the fetched one. Views stay valid until the next change or fetch.
  bool IsNull(int64_t row, int column) const;
  std::string_view Value(int64_t row, int column) const;
  TCellValue CellValue(int64_t row, int column) const;

  // Current record (0-based; -1 when there are no rows).
  int64_t RecNo() const { return FRecNo; }
  // Moves to row (fetching as needed); a pending edit is posted first.
  void MoveTo(int64_t row);
  void First() { MoveTo(0); }
  void Prior() { MoveTo(FRecNo - 1); }
  void Next() { MoveTo(FRecNo + 1); }
  // Fetches every row and moves to the last one.
  void Last();
  bool Bof() const { return FRecNo <= 0; }
  // At the last row with no more to fetch.
  bool Eof() const;

  // Whether cells can be changed: not read-only, and one table is updated,
  // named by the query.
  bool CanModify() const { return !FReadOnly && !FUpdateTable.empty(); }
  void SetReadOnly(bool v) { FReadOnly = v; }
  const std::string& UpdateTable() const { return FUpdateTable; }
  // Edit buffer of the current record.
  void Edit();
  void SetFieldValue(int column, TCellValue value);
  // The edit buffer goes into the cached updates (or, without cached updates,
  // to the table at once).
  void Post();
  void Cancel();
  // Edit + SetFieldValue + Post on any row.
  void SetCell(int64_t row, int column, TCellValue value);

  bool UpdatesPending() const { return !FPending.empty(); }
  // Writes the cached changes, row by row in the order they were made. A
  // failed row goes to the update-error handler (or, without one, raises);
  // an aborted apply keeps that row and the rows after it cached. Returns
  // true when every row was written.
  bool ApplyUpdates();
  void CancelUpdates();
  void SetOnUpdateError(TUpdateErrorEvent handler) { FOnUpdateError = std::move(handler); }

  // Listeners are told about every change; the id removes one again.
  int AddListener(TListener listener);
  void RemoveListener(int id);

private:
  struct TBlock {
    std::string Data;
    std::vector<uint64_t> Ends;  // end offset of each value, row-major
    std::vector<uint8_t> Nulls;
  };
  using TRowChanges = std::map<int, TCellValue>;

  static constexpr int64_t BlockRows = 1024;

  void Notify(TEvent event, int64_t row);
  void StartRows();
  void ReadCurrentQueryRow();
  const TCellValue* Overlay(int64_t row, int column) const;
  void FindUpdateTable();
  void WriteRow(int64_t row, const TRowChanges& changes);

  TUniConnection* FConnection = nullptr;
  std::unique_ptr<TUniQuery> FQuery;
  bool FFetchAll = false;
  int FFetchRows = 25;
  bool FCachedUpdates = true;
  bool FReadOnly = false;
  TState FState = TState::Inactive;
  bool FOpening = false;

  std::vector<TUniFieldDesc> FFields;
  std::vector<std::string> FFormats;
  std::vector<TBlock> FBlocks;
  int64_t FRowCount = 0;
  bool FAllFetched = true;
  int64_t FRecordCount = -1;
  int64_t FRecNo = -1;

  std::string FUpdateTable;
  std::vector<std::string> FKeyColumns;  // all present in the result, or empty

  TRowChanges FEditBuffer;
  std::map<int64_t, TRowChanges> FPending;
  std::vector<int64_t> FPendingOrder;
  std::map<int64_t, TRowChanges> FApplied;
  TUpdateErrorEvent FOnUpdateError;

  std::vector<std::pair<int, TListener>> FListeners;
  int FNextListenerId = 1;
};
