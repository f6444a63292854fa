/*
 * Copies a query's rows into text blocks in memory and lays cell changes over them without
 * altering the blocks. Opening describes the fields, looks for one table to update and fetches the
 * first rows; later moves fetch more as needed. An edit goes from the edit buffer at Post to the
 * pending changes, or straight to the table, and once written it is held as an applied change.
 * Reads look through these layers before the blocks, while an UPDATE finds its row by applied or
 * fetched values. Listeners hear of the changes of state along the way.
 */
#include "UQueryDataSet.h"

#include <algorithm>
#include <exception>

#include "UDBKindUtils.h"
#include "URegex.h"
#include "USysUtils.h"
#include "UUniProvider.h"

namespace {

// "select <columns> from <table> [alias] [where/order/limit ...]" over one
// table; group 1 is the table as written.
const char* const kSingleTableSelect =
    R"(^\s*select\s+(?:(?!\bdistinct\b)[\s\S])+?\s+from\s+((?:`(?:[^`]|``)+`|[\w$]+)(?:\s*\.\s*(?:`(?:[^`]|``)+`|[\w$]+))?))"
    R"((?:\s+(?:as\s+)?(?!where\b|order\b|limit\b|for\b)[\w$]+)?\s*(?:(?:where|order|limit|for)\b[\s\S]*)?;?\s*$)";
// A match anywhere in the SQL, a subquery included, leaves the update table empty, so CanModify is
// false.
const char* const kNotOneTable = R"(\b(?:join|union|group\s+by|having|distinct|intersect|except)\b|,\s*[\w`$]+\s*(?:where|$))";

// Whether every bracket opened in the text is closed again; quoted texts
// and names do not count.
bool BracketsClosed(std::string_view text) {
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (quote) {
      // A backslash takes the next character with it, so \' does not end a text; inside backticks
      // it is an ordinary character. A doubled quote closes and at once reopens, which leaves the
      // state right.
      if (ch == '\\' && quote != '`') ++i;
      else if (ch == quote) quote = 0;
    } else if (ch == '\'' || ch == '"' || ch == '`') {
      quote = ch;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    }
  }
  return depth == 0 && !quote;
}

}  // namespace

TQueryDataSet::TQueryDataSet(TUniConnection* connection) : FQuery(std::make_unique<TUniQuery>()) {
  SetConnection(connection);
}

TQueryDataSet::~TQueryDataSet() {
  // Listeners go first, so that Close tells nobody about an object being destroyed.
  FListeners.clear();
  Close();
}

void TQueryDataSet::SetConnection(TUniConnection* connection) {
  // Rows, pending changes and the open cursor belong to the old connection, so they go before it
  // is replaced.
  Close();
  FConnection = connection;
  FQuery->SetConnection(connection);
}

// Reopening starts with Close, which drops cached changes without writing them; a caller who wants
// them applies them first.
void TQueryDataSet::Open() {
  if (!FConnection) throw Exception("Connection is not defined");
  Close();
  if (!FConnection->Connected()) FConnection->Connect();
  const bool streaming = !FFetchAll;
  // The rows stay on the server and come a block at a time, on the
  // connection (and so in the session) of every other statement.
  FQuery->SetServerCursor(streaming);
  FQuery->SetUniDirectional(streaming);
  FQuery->SetFetchRows(FFetchRows);
  FQuery->Open();
  // A statement that leaves the query inactive has no rows to show: the data set stays closed and
  // no Opened event is sent.
  if (!FQuery->Active()) return;
  StartRows();
}

// The cursor and fetch settings stay as the opener chose them; an inactive query changes nothing
// here.
void TQueryDataSet::OpenFromQuery() {
  if (!FQuery->Active()) return;
  StartRows();
}

void TQueryDataSet::StartRows() {
  FFields.clear();
  FFormats.clear();
  for (int i = 0; i < FQuery->FieldCount(); ++i) {
    // Descriptions are copied because FetchMore closes the query once the last row is read, while
    // the grid still needs names and types.
    FFields.push_back(TUniFieldDesc{FQuery->Fields(i).FieldName(), FQuery->Fields(i).DataType(),
                                    FQuery->Fields(i).Size(), FQuery->Fields(i).Precision(),
                                    FQuery->Fields(i).Scale()});
    FFormats.push_back(FQuery->Fields(i).DisplayFormat());
  }
  FBlocks.clear();
  FRowCount = 0;
  FAllFetched = false;
  try {
    FRecordCount = FQuery->Options().QueryRecCount ? FQuery->RecordCount() : -1;
  } catch (const Exception&) {
    FRecordCount = -1;
    Close();
    throw;
  }
  FState = TState::Browse;
  // Needs FFields filled, since the key columns are looked up among the result's fields.
  FindUpdateTable();
  // Holds back RowsAdded for the first fetch; the Opened event below stands for those rows too.
  FOpening = true;
  try {
    FetchMore(FFetchRows);
  } catch (...) {
    FOpening = false;
    Close();
    throw;
  }
  FOpening = false;
  FRecNo = FRowCount > 0 ? 0 : -1;
  Notify(TEvent::Opened, FRecNo);
}

// Pending changes and an unposted edit are discarded, not written. Listeners hear of it only if
// the data set was open, so repeated calls are quiet.
void TQueryDataSet::Close() {
  const bool was = FState != TState::Inactive;
  // Rows not read yet are dropped on the server, not read.
  FQuery->Close();
  FState = TState::Inactive;
  FFields.clear();
  FFormats.clear();
  FBlocks.clear();
  FBlocks.shrink_to_fit();
  FRowCount = 0;
  FAllFetched = true;
  FRecordCount = -1;
  FRecNo = -1;
  FUpdateTable.clear();
  FKeyColumns.clear();
  FEditBuffer.clear();
  FPending.clear();
  FPendingOrder.clear();
  FApplied.clear();
  if (was) Notify(TEvent::Closed, -1);
}

int TQueryDataSet::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (SameText(FFields[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void TQueryDataSet::TakeDisplayFormats() {
  // A query already read to its end is closed: its fields' descriptions
  // give the formats all the same.
  if (FQuery->Active()) SetNumericDisplayFormats(*FQuery);
  for (size_t i = 0; i < FFields.size(); ++i) {
    const TUniFieldDesc& f = FFields[i];
    // A decimal is shown as the server wrote it: its scale, trailing zeros
    // included, and every digit (a double would round a long one).
    if (f.DataType == TFieldType::ftBCD || f.DataType == TFieldType::ftFMTBcd) {
      FFormats[i].clear();
      continue;
    }
    // An empty format means there is none for this type, and the one taken from the query's field
    // stays.
    const std::string format = NumericDisplayFormat(f.DataType, f.Precision, f.Scale);
    if (!format.empty()) FFormats[i] = format;
  }
}

std::string TQueryDataSet::DisplayText(int64_t row, int column) const {
  // This also catches a row or column out of range, which IsNull reports as null, so the format
  // lookup below stays within bounds.
  if (IsNull(row, column)) return {};
  return FormatDisplayValue(Value(row, column), FFormats[static_cast<size_t>(column)]);
}

int64_t TQueryDataSet::FetchMore(int64_t count) {
  if (FState == TState::Inactive || FAllFetched || count <= 0) return 0;
  const size_t cols = FFields.size();
  int64_t got = 0;
  // The end is noticed only when a further row is wanted. With 25 rows in the result and count 25,
  // the loop stops at 25 with FAllFetched still false; the next call finds the end and returns 0.
  while (got < count) {
    if (FQuery->Eof()) {
      FAllFetched = true;
      // Every row is here: the server's cursor goes.
      FQuery->Close();
      break;
    }
    // A new block starts at rows 0, 1024, 2048 and so on, so row / BlockRows finds the block of a
    // row. Its value lists are reserved at full size to avoid regrowth.
    if (FRowCount % BlockRows == 0) {
      FBlocks.emplace_back();
      FBlocks.back().Ends.reserve(static_cast<size_t>(BlockRows) * cols);
      FBlocks.back().Nulls.reserve(static_cast<size_t>(BlockRows) * cols);
    }
    ReadCurrentQueryRow();
    ++FRowCount;
    ++got;
    FQuery->Next();
  }
  // The event carries the first new row: with 25 rows held and 25 more read, it is 25.
  if (got > 0 && !FOpening) Notify(TEvent::RowsAdded, FRowCount - got);
  return got;
}

void TQueryDataSet::ReadCurrentQueryRow() {
  TBlock& b = FBlocks.back();
  for (int c = 0; c < static_cast<int>(FFields.size()); ++c) {
    const bool null = FQuery->ValueIsNull(c);
    if (!null) b.Data.append(FQuery->ValueText(c));
    // A NULL adds an end too, equal to the one before, so that value positions stay regular. "ab",
    // NULL, "c" give the ends 2, 2, 3; the null flag tells NULL from an empty text.
    b.Ends.push_back(b.Data.size());
    b.Nulls.push_back(null ? 1 : 0);
  }
}

bool TQueryDataSet::EnsureRow(int64_t row) {
  // Asks for at least FFetchRows at a time. With 25 rows held and FFetchRows 25, row 30 lacks 6
  // rows but 25 are asked for; row 99 asks for 75.
  while (row >= FRowCount && !FAllFetched)
    if (FetchMore(std::max<int64_t>(FFetchRows, row + 1 - FRowCount)) == 0) break;
  return row >= 0 && row < FRowCount;
}

// Returns nullptr when no change covers the cell; a pointer to nullopt is a change to NULL. The
// newest layer answers first: fetched "a", applied "b" and pending "c" read as "c", and as "b"
// once the pending change is cancelled.
const TCellValue* TQueryDataSet::Overlay(int64_t row, int column) const {
  if (FState == TState::Edit && row == FRecNo) {
    auto it = FEditBuffer.find(column);
    if (it != FEditBuffer.end()) return &it->second;
  }
  if (!FPending.empty()) {
    auto r = FPending.find(row);
    if (r != FPending.end()) {
      auto it = r->second.find(column);
      if (it != r->second.end()) return &it->second;
    }
  }
  if (!FApplied.empty()) {
    auto r = FApplied.find(row);
    if (r != FApplied.end()) {
      auto it = r->second.find(column);
      if (it != r->second.end()) return &it->second;
    }
  }
  return nullptr;
}

bool TQueryDataSet::IsNull(int64_t row, int column) const {
  if (row < 0 || row >= FRowCount || column < 0 || column >= FieldCount()) return true;
  if (const TCellValue* o = Overlay(row, column)) return !o->has_value();
  const TBlock& b = FBlocks[static_cast<size_t>(row / BlockRows)];
  return b.Nulls[static_cast<size_t>((row % BlockRows) * FieldCount() + column)] != 0;
}

// NULL, an empty text and a cell out of range all give an empty view; IsNull tells NULL from
// empty.
std::string_view TQueryDataSet::Value(int64_t row, int column) const {
  if (row < 0 || row >= FRowCount || column < 0 || column >= FieldCount()) return {};
  if (const TCellValue* o = Overlay(row, column)) return o->has_value() ? std::string_view(**o) : std::string_view();
  const TBlock& b = FBlocks[static_cast<size_t>(row / BlockRows)];
  // Row 1030, column 2 of 3 fields lies in block 1 at index 6 * 3 + 2 = 20, so its bytes run from
  // Ends[19] to Ends[20]. The first value of a block has no end before it and starts at 0.
  const size_t i = static_cast<size_t>((row % BlockRows) * FieldCount() + column);
  const uint64_t start = i == 0 ? 0 : b.Ends[i - 1];
  return std::string_view(b.Data).substr(start, b.Ends[i] - start);
}

TCellValue TQueryDataSet::CellValue(int64_t row, int column) const {
  if (IsNull(row, column)) return std::nullopt;
  return std::string(Value(row, column));
}

void TQueryDataSet::MoveTo(int64_t row) {
  if (FState == TState::Inactive) return;
  // If the write behind Post fails, its exception leaves here and the current record does not
  // move.
  if (FState == TState::Edit) Post();
  if (row < 0) row = 0;
  EnsureRow(row);
  // A row past the end becomes the last one, or -1 in an empty result. Prior on row 0 ends at row
  // 0 again and sends no event.
  if (row >= FRowCount) row = FRowCount - 1;
  if (row == FRecNo) return;
  FRecNo = row;
  Notify(TEvent::Scrolled, FRecNo);
}

void TQueryDataSet::Last() {
  if (FState == TState::Inactive) return;
  while (!FAllFetched) FetchMore(BlockRows * 16);
  MoveTo(FRowCount - 1);
}

bool TQueryDataSet::Eof() const {
  if (FState == TState::Inactive || FRowCount == 0) return true;
  // The last row held is not the end while the server may have more.
  return FAllFetched && FRecNo >= FRowCount - 1;
}

void TQueryDataSet::Edit() {
  if (FState == TState::Inactive) throw Exception("Dataset not in edit or insert mode");
  if (FState == TState::Edit) return;
  if (!CanModify()) throw Exception("Cannot modify a read-only dataset");
  if (FRecNo < 0) throw Exception("Dataset is empty");
  FEditBuffer.clear();
  FState = TState::Edit;
}

void TQueryDataSet::SetFieldValue(int column, TCellValue value) {
  if (FState != TState::Edit) throw Exception("Dataset not in edit or insert mode");
  if (column < 0 || column >= FieldCount()) throw Exception("Field index " + IntToStr(column) + " out of range");
  FEditBuffer[column] = std::move(value);
  Notify(TEvent::RecordChanged, FRecNo);
}

void TQueryDataSet::Post() {
  if (FState != TState::Edit) return;
  TRowChanges changes;
  // The buffer is emptied and the state set back before the comparison below; otherwise CellValue
  // would return the edit itself and nothing would seem changed.
  changes.swap(FEditBuffer);
  FState = TState::Browse;
  // Only what differs from the value as it stood counts as a change.
  for (auto it = changes.begin(); it != changes.end();)
    it = CellValue(FRecNo, it->first) == it->second ? changes.erase(it) : std::next(it);
  if (changes.empty()) {
    Notify(TEvent::RecordChanged, FRecNo);
    return;
  }
  if (!FCachedUpdates) {
    try {
      WriteRow(FRecNo, changes);
    } catch (...) {
      // The failed edit is already out of the buffer, so the cell shows its former value again and
      // listeners must redraw it.
      Notify(TEvent::RecordChanged, FRecNo);
      throw;
    }
    // The blocks keep the fetched text, so the written value is remembered here, both for display
    // and for finding the row in a later UPDATE.
    auto& applied = FApplied[FRecNo];
    for (auto& [c, v] : changes) applied[c] = std::move(v);
  } else {
    auto [it, inserted] = FPending.try_emplace(FRecNo);
    // A row keeps the place of its first change: edits on rows 5, 2 and 5 again are applied as 5,
    // then 2.
    if (inserted) FPendingOrder.push_back(FRecNo);
    for (auto& [c, v] : changes) it->second[c] = std::move(v);
  }
  Notify(TEvent::RecordChanged, FRecNo);
}

void TQueryDataSet::Cancel() {
  if (FState != TState::Edit) return;
  FEditBuffer.clear();
  FState = TState::Browse;
  Notify(TEvent::RecordChanged, FRecNo);
}

void TQueryDataSet::SetCell(int64_t row, int column, TCellValue value) {
  MoveTo(row);
  Edit();
  SetFieldValue(column, std::move(value));
  Post();
}

void TQueryDataSet::FindUpdateTable() {
  FUpdateTable.clear();
  FKeyColumns.clear();
  static const TRegex single(kSingleTableSelect, true);
  static const TRegex notOne(kNotOneTable, true);
  const std::string& sql = FQuery->SQL();
  std::vector<TRegexGroup> g;
  // No match leaves the table name empty, and with it the result read-only.
  if (!single.Match(sql, g) || notOne.IsMatch(sql)) return;
  // The table named inside a subquery is not the table of the rows.
  if (!BracketsClosed(std::string_view(sql).substr(0, static_cast<size_t>(g[1].Start)))) return;
  FUpdateTable = sql.substr(static_cast<size_t>(g[1].Start), static_cast<size_t>(g[1].Length));
  // For other servers the key stays unknown, and WriteRow compares all columns.
  if (FConnection->ProviderKind() != TDBKind::MySQL) return;
  try {
    TUniQuery keys(FConnection);
    keys.SetSQL("show keys from " + FUpdateTable + " where Key_name = 'PRIMARY'");
    keys.Open();
    std::vector<std::string> cols;
    for (; !keys.Eof(); keys.Next()) cols.push_back(keys.FieldByName("Column_name").AsString());
    for (const std::string& c : cols)
      if (FieldIndex(c) < 0) return;
    // Set only when the whole key is in the result: part of a composite key could match several
    // rows.
    FKeyColumns = cols;
  } catch (const Exception&) {
    // no key: rows are found by all their values
  }
}

// Builds, for a change of column 1 under key column 0 on MySQL, "update t set name = :v1 where id
// <=> :w0 limit 1", with the column names quoted. The v and w prefixes keep the new and old value
// of one column apart. The table name goes in as the query wrote it, its quotes included.
void TQueryDataSet::WriteRow(int64_t row, const TRowChanges& changes) {
  TUniDriverConnection& d = FConnection->Driver();
  const bool mysql = FConnection->ProviderKind() == TDBKind::MySQL;
  std::string sql = "update " + FUpdateTable + " set ";
  bool first = true;
  for (const auto& [c, v] : changes) {
    if (!first) sql += ", ";
    first = false;
    sql += d.QuoteIdentifier(FFields[static_cast<size_t>(c)].Name) + " = :v" + IntToStr(c);
  }
  sql += " where ";
  std::vector<int> whereCols;
  if (!FKeyColumns.empty())
    for (const std::string& k : FKeyColumns) whereCols.push_back(FieldIndex(k));
  else
    for (int c = 0; c < FieldCount(); ++c) whereCols.push_back(c);
  first = true;
  for (int c : whereCols) {
    if (!first) sql += " and ";
    first = false;
    // In MySQL, <=> also matches NULL with NULL, where = would find no row.
    sql += d.QuoteIdentifier(FFields[static_cast<size_t>(c)].Name) + (mysql ? " <=> :w" : " is :w") + IntToStr(c);
  }
  // Without a key, several identical rows can match; one of them is changed.
  if (mysql) sql += " limit 1";
  TUniQuery q(FConnection);
  q.SetSQL(sql);
  for (const auto& [c, v] : changes) {
    TUniParam& p = q.ParamByName("v" + IntToStr(c));
    if (v) {
      p.SetAsString(*v);
    } else {
      p.Clear();
    }
  }
  for (int c : whereCols) {
    // Value() will not do here: it would return the pending change, which the server has not seen
    // yet.
    TUniParam& p = q.ParamByName("w" + IntToStr(c));
    // The value as the server last had it: the fetched one or an applied change.
    auto ar = FApplied.find(row);
    const TCellValue* applied = nullptr;
    if (ar != FApplied.end()) {
      auto it = ar->second.find(c);
      if (it != ar->second.end()) applied = &it->second;
    }
    if (applied) {
      if (*applied) p.SetAsString(**applied); else p.Clear();
    } else {
      const TBlock& b = FBlocks[static_cast<size_t>(row / BlockRows)];
      const size_t i = static_cast<size_t>((row % BlockRows) * FieldCount() + c);
      if (b.Nulls[i]) {
        p.Clear();
      } else {
        const uint64_t start = i == 0 ? 0 : b.Ends[i - 1];
        p.SetAsString(std::string_view(b.Data).substr(start, b.Ends[i] - start));
      }
    }
  }
  q.Execute();
  // Nothing matched, for instance because the row was changed or deleted elsewhere since it was
  // fetched. The exception keeps the callers from recording the change as applied.
  if (q.RowsAffected() == 0) throw Exception("Update failed. Found 0 records");
}

bool TQueryDataSet::ApplyUpdates() {
  // An open edit joins the pending changes first, so it is applied with them.
  if (FState == TState::Edit) Post();
  size_t done = 0;
  bool ok = true;
  std::exception_ptr error;
  for (; done < FPendingOrder.size(); ++done) {
    const int64_t row = FPendingOrder[done];
    TRowChanges& changes = FPending[row];
    try {
      WriteRow(row, changes);
    } catch (const Exception& e) {
      bool goOn = false;
      ok = false;
      if (!FOnUpdateError) {
        // Kept rather than thrown here, so that the order list is put right and listeners are told
        // before the caller sees it.
        error = std::current_exception();
        break;
      }
      FOnUpdateError(e, goOn);
      if (!goOn) break;
      // The row stays pending because the erase below is skipped. If rows 5, 2 and 9 are pending
      // and 2 fails, 5 and 9 are written, 2 remains and the result is false.
      continue;
    }
    auto& applied = FApplied[row];
    // The values move out before the erase, which ends the life of the row's entry that changes
    // refers to.
    for (auto& [c, v] : changes) applied[c] = std::move(v);
    FPending.erase(row);
  }
  // Rows still pending (failed or not reached) stay in their order.
  std::vector<int64_t> rest;
  for (int64_t r : FPendingOrder)
    if (FPending.count(r)) rest.push_back(r);
  FPendingOrder.swap(rest);
  Notify(TEvent::DataChanged, -1);
  if (error) std::rethrow_exception(error);
  return ok;
}

void TQueryDataSet::CancelUpdates() {
  // The open edit goes too. Changes already applied stay, as they are in the table.
  Cancel();
  FPending.clear();
  FPendingOrder.clear();
  Notify(TEvent::DataChanged, -1);
}

int TQueryDataSet::AddListener(TListener listener) {
  FListeners.emplace_back(FNextListenerId, std::move(listener));
  // Ids count up and are not reused, so an old id cannot remove a later listener.
  return FNextListenerId++;
}

void TQueryDataSet::RemoveListener(int id) {
  std::erase_if(FListeners, [id](const auto& l) { return l.first == id; });
}

// Calls listeners in the order they were added. One added during the event waits for the next
// event; one removed during it by another listener may still be called this time.
void TQueryDataSet::Notify(TEvent event, int64_t row) {
  // A copy: a listener may remove itself.
  auto listeners = FListeners;
  for (auto& l : listeners) l.second(event, row);
}
