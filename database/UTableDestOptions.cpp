/*
 * Prepares a load into a database table or an SQL file. The selected fields travel through the
 * session file as one text; Refresh reads the table's structure and lays those fields' formats and
 * null markers over it; CreateDataWriter then hands a pointer to that same structure to the writer
 * of the run. Refresh therefore has to follow a change of schema, table, load type or update key,
 * since the structure holds values of its own. For a database target CreateSubObjects must come
 * before CreateDataWriter, which makes only a missing SQL-file writer by itself.
 */
#include "UTableDestOptions.h"

#include <string_view>
#include <vector>

#include "UAppSettings.h"
#include "UDBConvertObjectFactory.h"
#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "UDBWriter.h"
#include "UIniFile.h"
#include "USqlWriter.h"
#include "USysUtils.h"
#include "UTableDateFormatMatcher.h"
#include "UUniDBWriter.h"
#include "UWriteSettings.h"

namespace {

// The parts of an item, empty ones included.
std::vector<std::string> SplitParts(std::string_view text, char sep) {
  // The result has one part more than the text has separators: "id#int##" gives "id", "int", ""
  // and "", and an empty text gives one empty part. SetDestFieldsText relies on this when it
  // counts parts.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// "#" for the current form; older files separate the parts of an item by
// "," or "*".
char ItemSeparator(const std::string& text) {
  // A "#" anywhere in the whole text decides, so in "price#decimal(10,2)##" the comma stays part
  // of the type.
  if (text.find('#') != std::string::npos) return '#';
  for (const char c : {',', '*'})
    if (text.find(c) != std::string::npos) return c;
  return '#';
}

}  // namespace

TTableDestOptions::TTableDestOptions(TDBObjectFactory* dbObject, TDBConvertObjectFactory* convertFactory)
    : FDBObject(dbObject), FConvertFactory(convertFactory) {
  if (FDBObject)
    if (TDBDictionary* dictionary = FDBObject->GetDictionary()) FSchemaOptions.DestSchema = dictionary->GetDefaultSchema();
  FTableOptions.Schema = FSchemaOptions.DestSchema;
  FTableStruct.SetDBObject(FDBObject);
  // The matcher keeps the address of FTableStruct, so its answers follow whatever structure
  // Refresh loaded last.
  SetDateFormatMatcher(std::make_unique<TTableDateFormatMatcher>(FTableStruct));
}

// In a destructor the virtual call runs this class's own FreeSubObjects, never that of a derived
// class.
TTableDestOptions::~TTableDestOptions() { FreeSubObjects(); }

void TTableDestOptions::CreateSubObjects() {
  // A missing factory is no error yet: the writer stays null, and CreateDataWriter raises only
  // when the rows are meant for the database, so an SQL file can still be written.
  FDBWriter = FConvertFactory ? FConvertFactory->CreateWriter() : nullptr;
  FSqlWriter = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeSubObjects() {
  // The data writer is a plain pointer to one of the two writers below, so it is cleared before
  // they are destroyed.
  SetDataWriter(nullptr);
  FSqlWriter.reset();
  FDBWriter.reset();
}

void TTableDestOptions::CreateDataWriter() {
  if (IsSaveToSqlFile()) {
    // Without a file name the rows must not silently go into the live table
    // instead.
    if (Trim(GetSaveToSqlFile()).empty())
      throw Exception("Save To is \"SQL File\" but no SQL file name is given. Nothing was written.");
    // The writer is missing when CreateSubObjects has not run or FreeSubObjects has released it.
    if (!FSqlWriter) FSqlWriter = std::make_unique<TSqlWriter>();
    FSqlWriter->SetFileName(GetSaveToSqlFile());
    FSqlWriter->SetEncoding(GetSqlFileEncoding());
    FSqlWriter->SetTableStruct(&FTableStruct);
    SetDataWriter(FSqlWriter.get());
    return;
  }
  // The cast gives null both for a missing writer and for one of another class, so the one test
  // below covers both.
  auto* writer = dynamic_cast<TDBWriter*>(FDBWriter.get());
  if (!writer) throw Exception("There is no database writer for the destination " + GetDestItemName() + ".");
  writer->SetTableStruct(&FTableStruct);
  if (auto* uniWriter = dynamic_cast<TUniDBWriter*>(writer))
    uniWriter->SetWriteSettings(TWriteSettings(TAppSettings::Current()));
  SetDataWriter(writer);
}

bool TTableDestOptions::NeedConvertData() { return GetLoadType() != "Struct Only"; }

TStringList TTableDestOptions::GetDestFieldNames() { return FTableStruct.DBFieldNames; }

std::string TTableDestOptions::GetDestDescription() {
  if (IsSaveToSqlFile()) return GetSaveToSqlFile();
  std::string caption;
  if (FDBObject) {
    // The connection's caption is used only when there is no dictionary; with neither, the caption
    // stays empty.
    if (TDBDictionary* dictionary = FDBObject->GetDictionary())
      caption = dictionary->GetConnectionCaption();
    else if (TUniConnection* connection = FDBObject->GetConnection())
      caption = GetConnectionCaption(*connection);
  }
  const std::string schema = Trim(GetSchema());
  return "DB: " + caption + ", Table: " + (schema.empty() ? std::string() : schema + ".") + Trim(GetTable());
}

std::string TTableDestOptions::GetDestItemName() { return Trim(GetTable()); }

void TTableDestOptions::AddAutoDetectDateFormats() {
  // The names come from the loaded structure, so Refresh must have run with a table name before
  // this can add the table's columns.
  for (const std::string& name : GetDestFieldNames()) AddDestItem({name, "auto detect", "", false});
}

std::string TTableDestOptions::GetDestFieldsText() const {
  std::string text;
  for (int i = 0; i < GetDestFieldCount(); ++i) {
    const std::string& name = GetDestFieldName(i);
    if (i > 0) text += '|';
    // A full text looks like "id#int##|born#date#yyyy-mm-dd#NULL". The type is taken from the
    // loaded structure for information only: SetDestFieldsText reads past it.
    text += name + "#" + FTableStruct.FieldDBTypes.Values(name) + "#" + GetDateFormat(i) + "#" + GetNullIf(i);
  }
  return text;
}

void TTableDestOptions::SetDestFieldsText(const std::string& text) {
  // Every item is read before the current fields are replaced, so that a
  // malformed text leaves them as they were.
  std::vector<TDestItemInfo> items;
  if (!text.empty()) {
    // One separator is chosen for the whole text, not item by item.
    const char sep = ItemSeparator(text);
    for (const std::string& item : SplitParts(text, '|')) {
      const std::vector<std::string> parts = SplitParts(item, sep);
      if (parts.size() < 3) throw Exception("TTableDestOptions.LoadFromFile, Parse Fields Error.");
      TDestItemInfo& info = items.emplace_back();
      info.Name = parts[0];
      // Three parts are the form without a date format: "id,int,NULL" gives the name "id" and the
      // null marker "NULL".
      if (parts.size() == 3) {
        info.NullIf = parts[2];
      } else {
        info.DateFormat = parts[2];
        // A null marker may itself hold the separator ("#N/A").
        info.NullIf = parts[3];
        // The separators lost in splitting are put back: "qty#int###N/A" splits into "qty", "int",
        // "", "" and "N/A", and the marker becomes "" + "#" + "N/A".
        for (size_t k = 4; k < parts.size(); ++k) info.NullIf += sep + parts[k];
      }
    }
  }
  // An empty text comes straight here and leaves no selected field.
  ClearDestItems();
  for (const TDestItemInfo& info : items) LoadDestItem(info);
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  FSchemaOptions.SaveToFile(fileName, section);
  FTableOptions.SaveToFile(fileName, section);
  TIniFile ini(fileName, false);
  ini.WriteString(section, "DestFields", GetDestFieldsText());
  ini.UpdateFile();
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  FSchemaOptions.LoadFromFile(fileName, section);
  FTableOptions.LoadFromFile(fileName, section);
  // The schema is held in both models; the one the schema options loaded wins.
  FTableOptions.Schema = FSchemaOptions.DestSchema;
  const TIniFile ini(fileName, false);
  std::string fields = ini.ReadString(section, "DestFields", "");
  // An empty "DestFields" counts as a missing one. With both keys empty the selection is cleared.
  if (fields.empty()) fields = ini.ReadString(section, "Fields", "");
  SetDestFieldsText(fields);
}

bool TTableDestOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTableDestOptions*>(&other);
  return o && FSchemaOptions.Equals(o->FSchemaOptions) && FTableOptions.Equals(o->FTableOptions) &&
         TDestOptions::Equals(other);
}

void TTableDestOptions::Refresh() {
  // Resetting before the test for a blank name keeps the columns of an earlier table from staying
  // behind.
  FTableStruct.Reset();
  const std::string table = Trim(GetTable());
  if (table.empty()) return;
  FTableStruct.Schema = Trim(GetSchema());
  FTableStruct.TableName = table;
  // Load type and update key are set after Reset and before FillStruct, so that they are in place
  // when the structure is built.
  FTableStruct.LoadType = GetLoadType();
  FTableStruct.UpdateKey = GetUpdateKey();
  FTableStruct.FillStruct();
  // Without selected fields the structure stays as FillStruct built it.
  if (GetDestFieldCount() > 0) {
    FTableStruct.SetFieldNames(DestFieldNames);
    FTableStruct.DateFormats = DateFormats;
    FTableStruct.NullIfs = NullIfs;
    // A date or time column without a format takes the format its values
    // show, as one marked "auto detect": a text the server would read
    // loosely ("05/06/07") never goes to it without a format. (Without
    // destination fields the writer takes ISO texts only in such a column.)
    for (const std::string& name : FTableStruct.FieldNames) {
      const auto it = FTableStruct.FieldTypes.find(name);
      // A selected name that the table does not have is passed over here without an error.
      if (it == FTableStruct.FieldTypes.end() || !IsDateTimeFieldType(it->second)) continue;
      // The default goes into the structure's list, not the options' own. A format of blanks
      // counts as none.
      if (Trim(FTableStruct.DateFormats.Values(name)).empty())
        FTableStruct.DateFormats.SetValue(name, "auto detect");
    }
  }
}

std::string TTableDestOptions::Describe() const {
  return TDestOptions::Describe() + "\r\nDest Field Type:\r\n" + FTableStruct.GetFieldTypesText().Join("\r\n") +
         "\r\nDest All Field DB Type:\r\n" + FTableStruct.FieldDBTypes.Join("\r\n");
}
