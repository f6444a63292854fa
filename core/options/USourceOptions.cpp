#include "USourceOptions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "UIniFile.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UTextUtils.h"

int ColumnIndexFromText(const std::string& text) {
  int64_t v = 0;
  if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw Exception("'" + text + "' is not a valid integer value");
  return static_cast<int>(v);
}

namespace {
// Closes a reader when the scope ends, also on an exception.
class TReaderCloser {
public:
  explicit TReaderCloser(TDataReader& reader) : FReader(reader) {}
  ~TReaderCloser() {
    try {
      FReader.Close();
    } catch (...) {
    }
  }

private:
  TDataReader& FReader;
};
}  // namespace

TSourceOptions::TSourceOptions() = default;

// Members go in reverse order: the column subset before the origin reader it
// wraps.
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::AfterConstruction() {
  if (FConstructed) return;
  FConstructed = true;
  CreateTableStruct();
  CreateOriginReader();
}

void TSourceOptions::CreateTableStruct() { FTableStruct = std::make_unique<TTableStruct>(); }

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  std::string columns, names;
  for (int i = 0; i < Columns.Count(); ++i) {
    if (i > 0) {
      columns += '|';
      names += '|';
    }
    columns += std::to_string(static_cast<int64_t>(ColumnIndexFromText(Columns[i])) + 1);
    if (i < SelectedColumnNames.Count()) names += SelectedColumnNames[i];
  }
  ini.WriteString(section, "Columns", columns);
  ini.WriteString(section, "SelectedColumnNames", names);
  ini.WriteBool(section, "MapColumns", MapColumns);
  ini.UpdateFile();
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  MapColumns = ini.ReadBool(section, "MapColumns", false);
  const std::string columns = ini.ReadString(section, "Columns");
  if (!columns.empty()) {
    TStringList stored;
    SplitText(columns, '|', stored);
    // 1-based; 0 stands for a selected name that the source lacked.
    for (int i = 0; i < stored.Count(); ++i)
      stored[i] = std::to_string(CheckIntegerValue(fileName, "Columns", stored[i], 0, INT32_MAX) - 1);
    Columns = stored;
  }
  const std::string names = ini.ReadString(section, "SelectedColumnNames");
  if (!names.empty()) SplitText(names, '|', SelectedColumnNames);
}

bool TSourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceOptions*>(&other);
  return o && Columns.Text() == o->Columns.Text() && SelectedColumnNames.Text() == o->SelectedColumnNames.Text() &&
         MapColumns == o->MapColumns;
}

void TSourceOptions::Refresh() {
  ClearSourceState();
  ConfigureReaderForSample();
  TDataReader& reader = *FOriginReader;
  TReaderCloser closer(reader);  // Close is safe after a failed Open too
  reader.OpenFirst(SourceSampleRowCount);
  const int64_t records = reader.GetRecordCount();
  const int columns = reader.GetColumnCount();
  for (int c = 0; c < columns; ++c) ColumnNames.Add(reader.GetFieldName(c));
  // A reader that cannot tell its count (-1) is read while it has rows.
  const int64_t rows = records < 0 ? SourceSampleRowCount : std::min<int64_t>(records, SourceSampleRowCount);
  for (int64_t j = 0; j < rows && reader.HasNext(); ++j) {
    reader.Next();
    TSampleRow row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) row.emplace_back(reader.GetValue(c));
    SampleRows.push_back(std::move(row));
  }
}

std::string TSourceOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\n" + "Source:" + GetSourceName();
}

void TSourceOptions::ConfigureReaderForSample() { ConfigureReader(); }

void TSourceOptions::ApplyColumnsToStruct() { FTableStruct->SetFieldNames(SelectedColumnNames); }

TStringList TSourceOptions::GetSelectedColumnNames() const {
  TStringList names;
  for (const std::string& c : Columns) {
    const int i = ColumnIndexFromText(c);
    names.Add(i >= 0 && i < ColumnNames.Count() ? ColumnNames[i] : std::string());
  }
  return names;
}

void TSourceOptions::CheckSelectedColumns() const {
  std::string missing;
  for (int k = 0; k < Columns.Count(); ++k) {
    const int i = ColumnIndexFromText(Columns[k]);
    if (i >= 0 && i < ColumnNames.Count()) continue;
    if (!missing.empty()) missing += ", ";
    if (k < SelectedColumnNames.Count() && !SelectedColumnNames[k].empty())
      missing += SelectedColumnNames[k];
    else
      missing += "column " + std::to_string(static_cast<int64_t>(i) + 1);
  }
  if (!missing.empty())
    throw Exception("Selected columns not found in " + GetSourceName() + ": " + missing + ".");
}

// A stored selection that names a column the source no longer has would put
// values into the wrong destination fields if it fell back to all columns:
// the item fails instead, naming the missing columns.
void TSourceOptions::DropInvalidColumns() { CheckSelectedColumns(); }

int TSourceOptions::GetColumnIndex(const std::string& name) const {
  for (int i = 0; i < ColumnNames.Count(); ++i)
    if (SameText(ColumnNames[i], name)) return i;
  return -1;
}

void TSourceOptions::PrepareTableStruct() { ApplyColumnsToStruct(); }

void TSourceOptions::PrepareConvert() {
  BeforePrepareConvert();
  Refresh();
  // With real column names the names decide where the selected columns
  // stand in this source.
  if (CompareColumnsByName()) ColumnIndexesFromNames();
  DropInvalidColumns();
  if (Columns.Empty()) SelectAllColumns();
  ApplyColumnsToStruct();
  ConfigureReader();
}

void TSourceOptions::ClearSourceState() {
  ColumnNames.Clear();
  SampleRows.clear();
  FTableStruct->Reset();
}

void TSourceOptions::ClearColumnsIfUnmapped() {
  if (!MapColumns) ClearColumns();
}

void TSourceOptions::ClearColumns() {
  Columns.Clear();
  SelectedColumnNames.Clear();
}

void TSourceOptions::AddSelectedColumn(int index, const std::string& name) {
  Columns.Add(std::to_string(index));
  SelectedColumnNames.Add(name);
}

void TSourceOptions::SelectAllColumns() {
  Columns.Clear();
  for (int i = 0; i < ColumnNames.Count(); ++i) Columns.Add(std::to_string(i));
  SelectedColumnNames = ColumnNames;
}

int TSourceOptions::ColumnIndexByName(const std::string& name) const {
  const int i = GetColumnIndex(name);
  if (i < 0) return i;
  for (int k = i + 1; k < ColumnNames.Count(); ++k)
    if (SameText(ColumnNames[k], name))
      throw Exception("The header of " + GetSourceName() + " holds the column name \"" + name +
                      "\" more than once (letter case ignored): the selected column cannot be found by its name.");
  return i;
}

void TSourceOptions::ColumnIndexesFromNames() {
  if (SelectedColumnNames.Empty()) return;
  TStringList columns;
  for (int k = 0; k < SelectedColumnNames.Count(); ++k) {
    const std::string& name = SelectedColumnNames[k];
    // The position the session stored stands while its column still bears
    // the selected name; only a column that moved is looked up by its name.
    if (k < Columns.Count()) {
      const int i = ColumnIndexFromText(Columns[k]);
      if (i >= 0 && i < ColumnNames.Count() && ColumnNames[i] == name) {
        columns.Add(std::to_string(i));
        continue;
      }
    }
    columns.Add(std::to_string(ColumnIndexByName(name)));
  }
  Columns = columns;
}

bool TSourceOptions::AllColumnsSelected() const {
  if (CompareColumnsByName() && !SelectedColumnNames.Empty())
    return Trim(ColumnNames.Text()) == Trim(SelectedColumnNames.Text());
  return SelectedColumnCount() == OriginColumnCount();
}

TDataReader* TSourceOptions::CreateDataReader() {
  if (AllColumnsSelected()) return FOriginReader.get();
  // Without real names the positions decide: a first record's values are no
  // names to look columns up by.
  if (CompareColumnsByName()) ColumnIndexesFromNames();
  return &FColumnAdapter.CreateReader(*FOriginReader, Columns);
}

void TSourceOptions::RemapSelectedColumns(const TStringList& previousColumnNames) {
  // Without a header row the columns are matched by position: the selection
  // stays as it is.
  if (!CompareColumnsByName()) return;
  if (SelectedColumnNames.Text() != previousColumnNames.Text()) {
    MapColumnsByName();
    return;
  }
  if (ColumnNames.Text() != SelectedColumnNames.Text()) {
    TLogger* log = TLog::GetLogger();
    log->Debug("SelectedColumnNames Count: " + std::to_string(SelectedColumnNames.Count()));
    log->Debug("ColumnNames Count: " + std::to_string(ColumnNames.Count()));
    log->Debug("SelectedColumnNames: " + SelectedColumnNames.Join(","));
    log->Debug("ColumnNames: " + ColumnNames.Join(","));
  }
  if (SelectedColumnCount() < OriginColumnCount())
    SelectAllColumns();
  else
    MapColumnsByName();
}

void TSourceOptions::MapColumnsByName() {
  const TStringList names = SelectedColumnNames;
  ClearColumns();
  for (const std::string& name : names) AddSelectedColumn(ColumnIndexByName(name), name);
}
