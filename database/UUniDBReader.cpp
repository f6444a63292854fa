/*
 * Runs one text at a time and streams its rows into text buffers. SetConnection has to come first,
 * since it also picks the dialect helper. Open and OpenFirst settle how the records are counted,
 * run the text through FQuery or FScript, whose rows also arrive in FQuery, and finish in
 * AfterOpen, which takes the names, the count and the first record. After that the caller
 * alternates HasNext and Next and picks values from the buffers, which lag one record behind the
 * cursor. FRecordIndex counts the records passed and also goes into the paths of large-object
 * files.
 */
#include "UUniDBReader.h"

#include <algorithm>
#include <climits>
#include <fstream>

#include "UBlobUnloadOptions.h"
#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "ULogger.h"
#include "USysUtils.h"
#include "UTextUtils.h"

namespace {

const char* Flag(bool b) { return b ? "-1" : "0"; }

bool StartsWithSelect(const std::string& lowerSql) { return lowerSql.rfind("select", 0) == 0; }

}  // namespace

TUniDBReader::TUniDBReader() {
  FQuery.Options().TrimFixedChar = false;
  FQuery.SetUniDirectional(true);
  FQuery.SetFetchRows(50);
  FQuery.Options().QueryRecCount = true;
  // The script delivers its rows into FQuery, so counting, reading and moving work alike for both
  // ways of running a text.
  FScript.SetDataSet(&FQuery);
  FScript.SetOnError([this](TUniScript&, const Exception& e, const std::string& sql, TErrorAction&) {
    ScriptError(e, sql);
  });
}

TUniDBReader::~TUniDBReader() = default;

void TUniDBReader::SetConnection(TUniConnection* connection) {
  FQuery.SetConnection(connection);
  FScript.SetConnection(connection);
  FQuery.SpecificOptions().SetValue("FetchAll", "False");
  FQuery.Options().QueryRecCount = true;
  // Without a connection the factory gets an empty provider name.
  FHelper = TDBObjectFactory::CreateDBHelper(connection ? connection->ProviderName() : std::string());
}

// With no helper the platform's own count is assumed to work.
bool TUniDBReader::CanCount(const std::string& sql) {
  return FHelper ? FHelper->CanCountRecords(Connection(), sql) : true;
}

bool TUniDBReader::IsProvider(TDBKind kind) const {
  return Connection() && Connection()->ProviderKind() == kind;
}

void TUniDBReader::PrepareCount(const std::string& sql) {
  TLogger* log = TLog::GetLogger();
  const bool canCount = CanCount(sql);
  FQuery.Options().QueryRecCount = canCount;
  log->Debug(std::string("Query.Options.QueryRecCount: ") + Flag(canCount));
  // A streaming result holds its connection until it is read: the separate
  // count statement runs before the result opens.
  FCanCount = canCount;
  // -2 means no early count was taken. A failed one is -1, which CountRecordsOf accepts as the
  // result, so the statement is not run a second time.
  FEarlyCount = canCount ? -2 : CountByQuery(sql);
}

void TUniDBReader::Open() {
  TLogger* log = TLog::GetLogger();
  FQuery.Close();
  log->Debug("TUniDBReader.Open");
  log->Debug(FSql);
  FRecordIndex = 0;
  FOpenSql = FSql;
  // The lowered copy serves the tests only; the text runs in its own case.
  const std::string lower = LowerCase(FSql);
  if (IsProvider(TDBKind::DBF) && lower.find("where ") != std::string::npos) FQuery.SetFetchRows(65535);
  // A text containing "declare " gets a scrollable result, any other a forward-only one.
  const bool forwardOnly = lower.find("declare ") == std::string::npos;
  FQuery.SetUniDirectional(forwardOnly);
  log->Debug(std::string("Query.UniDirectional: ") + Flag(forwardOnly));
  PrepareCount(FOpenSql);
  if (StartsWithSelect(lower)) {
    log->Debug("TryQuery");
    FQuery.SetSQL(FSql);
    RunSelect();
  } else {
    log->Debug("Script.Execute");
    FScript.SetSQL(FSql);
    FScript.Execute();
  }
  AfterOpen();
}

void TUniDBReader::OpenFirst(int64_t n) {
  if (FSourceKind == "Query") {
    Open();
    return;
  }
  TLogger* log = TLog::GetLogger();
  FRecordIndex = 0;
  // Clamping keeps the cast to int in range: -5 becomes 0 and 3000000000 becomes 2147483647.
  const int rows = static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX));
  FOpenSql = FHelper ? FHelper->AddRowLimit(FSql, rows) : FSql;
  log->Debug("TUniDBReader.OpenFirst");
  log->Debug(FOpenSql);
  FQuery.Close();
  FQuery.SetUniDirectional(true);
  // The limited text is what gets counted, so the record count matches the rows this open can
  // deliver.
  PrepareCount(FOpenSql);
  FQuery.SetSQL(FOpenSql);
  RunSelect();
  AfterOpen();
}

void TUniDBReader::RunSelect() {
  try {
    FQuery.Open();
  } catch (const Exception& e) {
    // The DBF engine may refuse the first query of a connection once.
    if (IsProvider(TDBKind::DBF) && Trim(e.Message()) == "Invalid expression") {
      try {
        FQuery.Open();
      } catch (const Exception&) {
        TLog::GetLogger()->Debug("Try again MaybeCausedByDBFFirstQuery");
        TLog::GetLogger()->Debug("Query Error: " + FQuery.SQL() + "\r\n" + e.Message());
        TLog::GetLogger("cmdline")->Error("Run sql error: " + FQuery.SQL() + "\r\n" + e.Message());
      }
      return;
    }
    throw Exception(e.Message());
  }
}

// Names already present are kept and decide how many buffers there are; Close clears them so that
// the next open takes the new result's names. The buffers must be sized before ReadRecord, which
// fills no more than exist.
void TUniDBReader::AfterOpen() {
  if (FFieldNames.Empty())
    for (int i = 0; i < FQuery.FieldCount(); ++i) FFieldNames.Add(FQuery.Fields(i).FieldName());
  CountRecordsOf(FOpenSql, FCanCount);
  FValues.assign(static_cast<size_t>(FFieldNames.Count()), std::string());
  FFileValues.assign(static_cast<size_t>(FFieldNames.Count()), std::string());
  // The first record is readable before any Next. The first Next reads it again under the same
  // index 0, so a large-object file is rewritten, not duplicated.
  ReadRecord();
}

// Passing no verdict makes CountRecordsOf ask the dialect again, which may cost a server query, as
// with DB2.
void TUniDBReader::CountRecords() { CountRecordsOf(FOpenSql.empty() ? FSql : FOpenSql, std::nullopt); }

void TUniDBReader::CountRecordsOf(const std::string& sql, std::optional<bool> canCount) {
  // An early count is used once and then reset, so a later CountRecords counts afresh.
  if (FEarlyCount != -2) {
    FRecordCount = FEarlyCount;
    FEarlyCount = -2;
    return;
  }
  if (canCount.value_or(CanCount(sql))) {
    try {
      FRecordCount = FQuery.RecordCount();
      return;
    } catch (const std::exception&) {
      // counted by a statement of its own below
    }
  }
  FRecordCount = CountByQuery(sql);
}

// Wraps the text as a subquery: "select a from t" becomes "select count(1) from (select a from t)
// a". It uses a query object of its own so that FQuery keeps its state. Failure is logged and
// returned as -1, never raised as a standard exception.
int64_t TUniDBReader::CountByQuery(const std::string& sql) {
  const std::string countSql = "select count(1) from (" + sql + ") a";
  try {
    TUniQuery count(Connection());
    count.SetSQL(countSql);
    count.Open();
    const int64_t n = count.Eof() ? 0 : count.Fields(0).AsInteger();
    count.Close();
    return n;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug("count query error: " + countSql + "\r\n" + e.what());
    return -1;
  }
}

void TUniDBReader::Close() {
  FFieldNames.Clear();
  FQuery.Close();
  FRecordCount = 0;
  FEarlyCount = -2;
}

void TUniDBReader::GotoIndex(int64_t i) {
  TLog::GetLogger()->Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(i) + ", self index: " +
                           std::to_string(FRecordIndex) + ", RecNo: " + std::to_string(FQuery.RecNo()));
  if (i > 0) {
    // Stops at the end of the data, and at once when the index is already
    // past i.
    while (FRecordIndex < i && HasNext()) Next();
    return;
  }
  if (i == 0) {
    if (!FQuery.Active()) throw Exception("Query is not active");
    if (FQuery.Eof()) throw Exception("Query is end");
    FRecordIndex = 0;
  }
}

void TUniDBReader::Next() {
  // Reading comes before moving: the buffers keep this record while the cursor already stands on
  // the next. After the last record HasNext is therefore false although its values are still
  // available.
  ReadRecord();
  FQuery.Next();
  ++FRecordIndex;
}

std::string TUniDBReader::GetFieldName(int i) { return FQuery.Fields(i).FieldName(); }

// The view points into a buffer that the next record overwrites, so a caller that needs the text
// longer must copy it.
std::string_view TUniDBReader::GetValue(int i) {
  if (i < 0 || i >= static_cast<int>(FValues.size()))
    throw Exception("List index out of bounds (" + std::to_string(i) + ")");
  return FValues[static_cast<size_t>(i)];
}

std::string_view TUniDBReader::FilteredValue(int i) {
  if (!SavesLobs()) return GetValue(i);
  if (i < 0 || i >= static_cast<int>(FFileValues.size()))
    throw Exception("List index out of bounds (" + std::to_string(i) + ")");
  return FFileValues[static_cast<size_t>(i)];
}

bool TUniDBReader::SavesLobs() const {
  // The cast gives null both for no options and for options of another type, and either means that
  // no files are written.
  const auto* blob = dynamic_cast<const TBlobUnloadOptions*>(FLobOptions);
  return blob && blob->ToSeparateFile;
}

void TUniDBReader::ReadRecord() {
  const bool saves = SavesLobs();
  // Preset names may differ in number from the result's columns; the smaller number bounds the
  // loop.
  const int n = std::min<int>(static_cast<int>(FValues.size()), FQuery.FieldCount());
  for (int i = 0; i < n; ++i) {
    ReadField(i, FValues[static_cast<size_t>(i)], false);
    // The second pass fills a separate buffer, so GetValue still returns the content while
    // FilteredValue returns the path.
    if (saves) ReadField(i, FFileValues[static_cast<size_t>(i)], true);
  }
}

// The order of the branches matters: byte fields become hex text even when large objects are
// saved, and a null large object falls through to the last branch, so no file is made for it.
void TUniDBReader::ReadField(int i, std::string& out, bool saveLobs) {
  const TUniField& field = FQuery.Fields(i);
  const TFieldType type = field.DataType();
  if (type == TFieldType::ftBytes || type == TFieldType::ftVarBytes) {
    out = TextToHex(field.AsStringView());
  } else if (FDateAsText && IsDateTimeFieldType(type)) {
    try {
      out = FieldValueAsText(field);
    } catch (const std::exception& e) {
      // A date that cannot be converted keeps the field's own text instead of stopping the read.
      TLog::GetLogger()->Debug(std::string("TUniDBReader.ConvertFieldToWide: ") + e.what());
      out.assign(field.AsStringView());
    }
  } else if (saveLobs && IsLobFieldType(type) && !field.IsNull()) {
    // The reference cast cannot fail here, because saveLobs is passed as true only after SavesLobs
    // has found this type.
    const auto& blob = dynamic_cast<const TBlobUnloadOptions&>(*FLobOptions);
    const std::string path = blob.GetBlobFilePath(FRecordIndex) + "." + field.FieldName() + ".blob";
    // Opening a file stream does not create folders, so the folder has to exist first.
    blob.ForceBlobFolder(FRecordIndex);
    const std::string_view content = field.AsStringView();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing before the test flushes the stream, so a write that fails only at the flush is
    // noticed too.
    file.close();
    if (!file) throw Exception("Cannot write the file " + path);
    out = path;
  } else {
    out.assign(field.AsStringView());
  }
}

void TUniDBReader::ScriptError(const Exception& e, const std::string& sql) {
  TLog::GetLogger()->Debug("Script Error: " + sql + "\r\n" + e.Message());
  TLog::GetLogger("cmdline")->Error("Run sql error: " + sql + "\r\n" + e.Message());
}
