/*
 * Turns row values into bound parameters or SQL literals for the write executors built on this
 * class, sizes them against packet and cluster limits, and gathers what goes wrong. A call that
 * may reject rows opens a report with BeginReport, adds to it through Reject or LoseSessionTable,
 * and closes it with EndReport or, from a catch block, RaiseWithReport, either of which carries
 * the rows out in ERowsRejected. Rows whose commit stays undecided go through
 * ReportPerhapsCommitted instead. The error count and the session table's spans outlast a report,
 * so BeginReport leaves them alone.
 */
#include "UDBWriteExecutor.h"

#include <algorithm>
#include <cstdint>

#include "UDestTableInfo.h"
#include "ULog.h"
#include "URecordList.h"
#include "URowsRejected.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniParam.h"
#include "UUniQuery.h"

TDBWriteExecutor& TDBWriteExecutor::SetConnection(TUniQuery* query) {
  FQuery = query;
  return *this;
}

void TDBWriteExecutor::Notice(const std::string& line, bool error) const {
  if (FNoticeOutput) {
    FNoticeOutput(line, error);
  } else if (error) {
    TLog::GetLogger()->Error(line);
  } else {
    TLog::GetLogger()->Info(line);
  }
}

void TDBWriteExecutor::ReadUseUnicode() {
  // Stays false when there is no query, no connection, or an option text that does not read as a
  // boolean.
  FUseUnicode = false;
  if (FQuery && FQuery->Connection())
    FUseUnicode = StrToBoolDef(FQuery->Connection()->SpecificOptions().Values("UseUnicode"), false);
}

bool TDBWriteExecutor::IsValueTooLargeError(std::string_view message) {
  // ORA-12899 is Oracle's error for a value too large for its column.
  return message.find("ORA-12899") != std::string_view::npos;
}

void TDBWriteExecutor::AddWriteError(int64_t row, const std::string& message, const std::string& rowText) {
  // FWriteErrorCount is also the state: 0 to 49 writes the error, 50 writes the closing line, and
  // 51 is the end state in which nothing more is written.
  if (FWriteErrorCount < 50) {
    std::string text = "At: " + IntToStr(ShownRowNumber(row)) + ", " + message;
    if (!IsValueTooLargeError(message)) text += "\r\n" + rowText;
    FErrors.Add(text);
    TLog::GetLogger()->Error(text);
    ++FWriteErrorCount;
  } else if (FWriteErrorCount == 50) {
    FErrors.Add("Write Error Count>50");
    FWriteErrorCount = 51;
  }
}

void TDBWriteExecutor::AppendBadRow(std::string& out, const std::vector<std::string>& values) {
  // Room for the row at once: a large value is not copied again as the
  // text grows.
  size_t size = out.size() + 2;
  // Two quotes and a comma for each value, and CR LF in the 2 above. The values a"b and c give 2 +
  // 6 + 4, plus 1 for the doubled quote, so 13 for a row of 12 characters: the last value has no
  // comma.
  for (const std::string& v : values) size += v.size() + 3;
  for (const std::string& v : values)
    for (char c : v) size += c == '"';
  // Growing by at least half the capacity keeps a text of many rows from being reallocated and
  // copied for every row, as reserving the exact size each time could do.
  if (size > out.capacity()) out.reserve(std::max(size, out.capacity() + out.capacity() / 2));
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

// Needs the SQL creator to be set, since its converter decides the kind of the value.
void TDBWriteExecutor::BindValue(TUniParam& param, int position, int column, std::string_view value) {
  BindConverted(param, position, FSqlCreator->Converter().Convert(column, value));
}

void TDBWriteExecutor::BindConverted(TUniParam& param, int position, const TColumnValue& v) {
  switch (v.Kind) {
    case TColumnValueKind::Null: param.SetNull(position); return;
    case TColumnValueKind::Integer: param.SetInteger(position, v.Integer); return;
    case TColumnValueKind::Double: param.SetFloat(position, v.Double); return;
    case TColumnValueKind::Decimal:
    // Decimals and date-times are bound as the converter's text, so a decimal does not lose digits
    // by passing through a double.
    case TColumnValueKind::Text:
    case TColumnValueKind::DateTime: param.SetString(position, v.Text); return;
    case TColumnValueKind::Bytes: param.SetBytes(position, v.Text); return;
    // Text holds the reason here, not a value. The parameter's position is left as it was, so the
    // caller must not send the row.
    case TColumnValueKind::Reject: throw Exception(std::string(v.Text));
  }
}

// Builds one parameter per key column with one array position per record, so position j of each
// parameter belongs to record which[j]. One unusable key value gives up the whole count, because a
// count over part of the rows would not tell whether the transaction was committed.
int64_t TDBWriteExecutor::CountStoredRecords(const TRecordList& records, const std::vector<int64_t>& which,
                                             const std::vector<char>* given,
                                             const TCommitDecider::TOnSession& onSession) {
  const std::vector<int>& key = FDecider->LookupKey();
  const int n = static_cast<int>(which.size());
  if (key.empty() || n == 0) return -1;
  // The key values as the statement sent them, read by the same converter.
  const size_t columns = static_cast<size_t>(records.FieldCount());
  std::vector<TUniParam> params;
  // The pointers kept in values point into params; without this reserve, a growing vector would
  // move its elements and leave them dangling.
  params.reserve(key.size());
  std::vector<TUniParam*> values;
  for (size_t i = 0; i < key.size(); ++i) {
    params.emplace_back("k" + IntToStr(static_cast<int64_t>(i)));
    params.back().SetValueCount(n);
    values.push_back(&params.back());
  }
  for (int j = 0; j < n; ++j) {
    const int64_t k = which[static_cast<size_t>(j)];
    for (size_t i = 0; i < key.size(); ++i) {
      const int c = key[i];
      // A key value not given is null, and a null is not looked up.
      if (given && !(*given)[static_cast<size_t>(k) * columns + static_cast<size_t>(c)]) return -1;
      try {
        BindValue(params[i], j, c, records.GetValue(k, c));
      } catch (const std::exception&) {
        return -1;
      }
    }
  }
  return FDecider->CountStored(onSession, values, 0, n);
}

// An estimate by kind: a null counts 1, a number 34 whatever its value, and a text of 5 bytes 1 +
// 9 + 5 = 15.
int64_t TDBWriteExecutor::BoundBytes(const TUniParam& param, int position) {
  switch (param.Kind(position)) {
    case TParamValueKind::Null: return 1;
    // A number goes as 8 bytes, or as text of at most 24 characters in a
    // column whose values are of mixed kinds.
    case TParamValueKind::Integer:
    case TParamValueKind::Float: return 1 + 9 + 24;
    case TParamValueKind::Text:
    case TParamValueKind::Bytes: break;
  }
  return 1 + 9 + static_cast<int64_t>(param.Text(position).size());
}

int64_t TDBWriteExecutor::WriteSetRows(int64_t rows) const {
  // A limit of 0 or less means none. With a limit of 400, 1000 wanted rows become 400; the result
  // is at least 1, so that a transaction can hold a row.
  if (FDestTable && FDestTable->ClusterMaxRows > 0) rows = std::min(rows, FDestTable->ClusterMaxRows);
  return std::max<int64_t>(1, rows);
}

int64_t TDBWriteExecutor::WriteSetBytes() const {
  if (!FDestTable || FDestTable->ClusterMaxBytes <= 0) return 0;
  // Half of a 1-byte limit would be 0, which callers read as no limit, hence the floor of 1.
  return std::max<int64_t>(1, FDestTable->ClusterMaxBytes / 2);
}

void TDBWriteExecutor::NoteWriteSetLimits(int64_t wantedRows, int64_t wantedBytes) const {
  if (!FDestTable || !FDestTable->ClusterReplicated) return;
  const int64_t rows = WriteSetRows(wantedRows);
  const int64_t bytes = WriteSetBytes();
  const bool fewerRows = rows < wantedRows;
  // A wantedBytes of 0 or less means the executor had no bound of its own, so any cluster limit is
  // tighter.
  const bool fewerBytes = bytes > 0 && (wantedBytes <= 0 || bytes < wantedBytes);
  if (!fewerRows && !fewerBytes) return;
  std::string what = IntToStr(rows) + " rows";
  if (bytes > 0) what += " and " + IntToStr(bytes) + " bytes of values";
  Notice("The cluster's write-set limits (wsrep_max_ws_rows = " + IntToStr(FDestTable->ClusterMaxRows) +
         ", wsrep_max_ws_size = " + IntToStr(FDestTable->ClusterMaxBytes) + ") keep each transaction to at most " +
         what + ".");
}

void TDBWriteExecutor::CheckRowFitsPacket(int64_t rowBytes, int64_t n) const {
  if (FPacketLimit <= 0) return;
  // With 10 parameters the overhead is 64 + 30 = 94, so a limit of 1000 lets through a row of up
  // to 906 bytes.
  const int64_t bytes = rowBytes + StatementOverhead(n);
  if (bytes <= FPacketLimit) return;
  throw Exception("The row needs a statement of " + IntToStr(bytes) +
                  " bytes, more than the server takes (max_allowed_packet = " + IntToStr(FPacketLimit) +
                  " bytes): it is not sent.");
}

// Sizes the three per-column lists together; SetLiteral and AppendWithLiterals index them by the
// same column number. A negative count is taken as 0.
void TDBWriteExecutor::ResetLiterals(int columns) {
  const size_t n = static_cast<size_t>(columns < 0 ? 0 : columns);
  FLiterals.assign(n, std::string());
  FNulls.assign(n, 1);
  FOpenValues.assign(n, std::string());
  ClearLiterals();
}

void TDBWriteExecutor::ClearLiterals() {
  for (size_t i = 0; i < FLiterals.size(); ++i) {
    FLiterals[i].assign("null");
    FNulls[i] = 1;
    FOpenValues[i].clear();
  }
}

// Keeps the received text before converting, so FOpenValues holds the value even when the
// conversion rejects it.
void TDBWriteExecutor::SetLiteral(int column, std::string_view value, const char* who) {
  if (column < 0 || static_cast<size_t>(column) >= FLiterals.size())
    throw Exception(std::string(who) + ": no column " + IntToStr(column));
  const size_t k = static_cast<size_t>(column);
  FOpenValues[k].assign(value.data(), value.size());
  std::string& literal = FLiterals[k];
  const TColumnValue v = FSqlCreator->Converter().Convert(column, value);
  if (v.Kind == TColumnValueKind::Reject) {
    // Puts the column back to null before raising, so that an earlier literal cannot stay in the
    // open row beside the rejected value.
    literal.assign("null");
    FNulls[k] = 1;
    throw Exception(std::string(who) + " " + FFieldNames->Strings(column) + "\r\n" + std::string(v.Text));
  }
  literal.clear();
  FSqlCreator->AppendLiteral(literal, column, v);
  FNulls[k] = v.Kind == TColumnValueKind::Null;
}

// Texts must hold one more entry than Slots, as each slot is followed by its text. Texts "values
// (", ", " and ")" with literals 7 and 'x', the second slot having prefix "f(" and suffix ")",
// give "values (7, f('x'))"; were the second null, "values (7, null)".
void TDBWriteExecutor::AppendWithLiterals(std::string& out, const TStatementTemplate& t) const {
  out += t.Texts[0];
  for (size_t k = 0; k < t.Slots.size(); ++k) {
    const TStatementTemplate::TSlot& slot = t.Slots[k];
    const size_t c = static_cast<size_t>(slot.Column);
    if (FNulls[c]) {
      out += FLiterals[c];  // null stands for the whole expression
    } else {
      out += slot.Prefix;
      out += FLiterals[c];
      out += slot.Suffix;
    }
    out += t.Texts[k + 1];
  }
}

// FWriteErrorCount is not reset, as its limit of 50 runs over the whole work and not over one
// report.
void TDBWriteExecutor::BeginReport() {
  FErrors.Clear();
  FRejectedRows.clear();
  FBadRowsText.clear();
  FFailedNumbers.clear();
}

void TDBWriteExecutor::Reject(const std::vector<std::string>& record, int64_t number, const std::string& message) {
  // The row is counted here even once AddWriteError has stopped writing errors down, so the report
  // stays complete past the 50th error.
  FRejectedRows.push_back(number);
  AppendBadRow(FBadRowsText, record);
  // The message names the statement already where there is one.
  AddWriteError(number, message, std::string());
  FFailedNumbers += " " + IntToStr(ShownRowNumber(number));
}

// The callbacks capture this executor by pointer, so it must outlive inner's use of them; number
// is copied into them.
void TDBWriteExecutor::WireInner(TDBWriteExecutor& inner, std::function<int64_t(int64_t)> number) {
  inner.SetSqlCreator(FSqlCreator);
  inner.SetFieldNames(FFieldNames);
  inner.SetPacketLimit(FPacketLimit);
  inner.SetDestTable(FDestTable);
  inner.SetWritePlan(FPlan);
  inner.SetCommitDecider(FDecider);
  // The rows this executor rejected in the call count against the limit.
  inner.SetErrorAllowance([this]() -> int64_t {
    const int64_t allowed = ErrorAllowanceNow();
    // With 10 allowed and 3 rows already in this report, inner may reject 7. The floor of 0
    // matters because a negative result would mean no limit.
    return allowed < 0 ? -1 : std::max<int64_t>(0, allowed - RowsInReport());
  });
  inner.SetPerhapsCommittedReceiver([this, number](const std::vector<int64_t>& rows,
                                                   const std::vector<std::string>& texts, const std::string& reason,
                                                   const std::string& transaction) {
    std::vector<int64_t> numbers;
    numbers.reserve(rows.size());
    for (int64_t k : rows) numbers.push_back(number(k));
    ReportPerhapsCommitted(numbers, texts, reason, transaction);
    // Returning true keeps inner from logging the rows and counting them as untold; this
    // executor's own report does that where needed.
    return true;
  });
  inner.SetNoticeOutput([this](const std::string& line, bool error) { Notice(line, error); });
  inner.SetWaitCheck(FWaitCheck);
  // Two steps: inner's place becomes this executor's number, which is then shown as this executor
  // shows its own rows.
  inner.SetRowNumbering([this, number](int64_t k) { return ShownRowNumber(number(k)); });
}

void TDBWriteExecutor::NoteCommittedToSessionTable(int64_t number) {
  if (!FPlan.BoundToLogon) return;
  // Consecutive numbers extend the last span: 0, 1, 2, 5 are kept as 0 to 2 and 5 to 5. A number
  // noted twice would count as two rows.
  if (!FSessionTableSpans.empty() && FSessionTableSpans.back().second + 1 == number)
    FSessionTableSpans.back().second = number;
  else
    FSessionTableSpans.emplace_back(number, number);
}

void TDBWriteExecutor::SessionTableNumbersRestart() {
  // After the restart the same numbers stand for other rows, so the spans shrink to a count: 0 to
  // 2 and 5 to 5 add 4.
  for (const auto& [first, last] : FSessionTableSpans) FSessionTableEarlier += last - first + 1;
  FSessionTableSpans.clear();
}

// Only the first loss is told; later calls return at once and keep the first reason. The rows go
// into the report under way, so the caller has to close it afterwards, and a BeginReport in
// between would drop them.
void TDBWriteExecutor::LoseSessionTable(const std::string& why) {
  if (!FSessionTableLost.empty()) return;
  const std::string table = FSqlCreator ? FSqlCreator->GetFullTableName() : std::string("of the load");
  FSessionTableLost = "The connection the table " + table +
                      " lived in (a temporary table of the logon's session) was lost, and the table with it (" + why +
                      ")";
  // Rows from before the last restart are in this total and in the message, but not in
  // FRejectedRows, since their numbers no longer name them.
  int64_t lost = FSessionTableEarlier;
  std::string spans;
  for (const auto& [first, last] : FSessionTableSpans) {
    lost += last - first + 1;
    // Counted as rejected: they are not in any table.
    for (int64_t n = first; n <= last; ++n) FRejectedRows.push_back(n);
    // Only the list in the message is cut, at about 200 characters; the rows themselves are all
    // added above. The "..." at its end marks that the cut has been written once.
    if (spans.size() < 200) {
      spans += std::string(spans.empty() ? "" : ", ") + IntToStr(ShownRowNumber(first));
      if (last > first) spans += " to " + IntToStr(ShownRowNumber(last));
    } else if (!spans.ends_with("...")) {
      spans += ", ...";
    }
  }
  std::string line = FSessionTableLost + ": the " + IntToStr(lost) + (lost == 1 ? " row" : " rows") +
                     " written to it before are lost";
  if (!spans.empty()) line += " (records " + spans + ")";
  if (FSessionTableEarlier > 0) line += ", " + IntToStr(FSessionTableEarlier) + " of them by the items before";
  Notice(line + ".", true);
  FSessionTableSpans.clear();
  FSessionTableEarlier = 0;
}

void TDBWriteExecutor::EndReport() {
  if (FRejectedRows.empty()) return;
  // The rows and their text are moved out, so the next report has to start with BeginReport.
  throw ERowsRejected("Write error at index: " + FFailedNumbers, std::move(FRejectedRows), std::move(FBadRowsText),
                      FErrors.Text());
}

void TDBWriteExecutor::RaiseWithReport(const std::exception& e) {
  // Rethrows the exception being handled with its own type, which works only inside a catch block;
  // elsewhere the program would terminate.
  if (FRejectedRows.empty()) throw;
  throw ERowsRejected("Write error at index: " + FFailedNumbers + "\r\n" + e.what(), std::move(FRejectedRows),
                      std::move(FBadRowsText), FErrors.Text());
}

bool TDBWriteExecutor::InReport(int64_t number) const {
  for (int64_t n : FRejectedRows)
    if (n == number) return true;
  return false;
}

bool TDBWriteExecutor::MayRejectMore() const {
  if (!FErrorAllowance) return true;
  const int64_t allowed = FErrorAllowance();
  // With 5 allowed and 5 rows in the report there is no room left; with 4 there is room for one.
  return allowed < 0 || allowed > RowsInReport();
}

void TDBWriteExecutor::ReportPerhapsCommitted(const std::vector<int64_t>& numbers,
                                              const std::vector<std::string>& texts, const std::string& reason,
                                              const std::string& transaction) {
  if (numbers.empty()) return;
  const auto n = static_cast<int64_t>(numbers.size());
  // Counts the rows whether or not they are taken; FUntoldPerhaps below counts those that no
  // receiver took.
  FPerhapsCommitted += n;
  if (FPerhapsReceiver && FPerhapsReceiver(numbers, texts, reason, transaction)) return;
  FUntoldPerhaps += n;
  std::string list;
  for (int64_t k : numbers) list += (list.empty() ? "" : ", ") + IntToStr(k);
  const std::string head =
      "Perhaps committed (" + reason + ")" +
      (transaction.empty() ? std::string() : "; the prepared transaction '" + transaction + "' holds them") +
      ", not in the rejected-rows file, rows at: " + list;
  Notice(head, true);
  FUntoldPerhapsText += head + "\r\n";
  for (const std::string& t : texts) {
    std::string_view row(t);
    // The row's text ends with its own CR LF; without this cut the logged line would hold a break
    // and the kept text an empty line.
    if (row.ends_with("\r\n")) row.remove_suffix(2);
    const std::string line = "Perhaps committed: " + std::string(row);
    Notice(line, true);
    FUntoldPerhapsText += line + "\r\n";
  }
}
