/*
 * Reads one table or view: the column selection shapes both the select statement given to the
 * reader and the field names of the structure. The base class owns the reader and the structure,
 * while this class keeps typed pointers to them for its own calls. CreateOriginReader must
 * therefore run before either configure method, and CreateTableStruct before ApplyColumnsToStruct.
 */
#include "UTableSourceOptions.h"

#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UDBReadSettings.h"
#include "UIniFile.h"
#include "USysUtils.h"
#include "UTextUtils.h"
#include "UUniDBReader.h"

TTableSourceOptions::TTableSourceOptions(TDBObjectFactory* dbObject, TDBConvertObjectFactory* convertFactory)
    : FDBObject(dbObject), FConvertFactory(convertFactory), FSchemaOptions(dbObject) {
  FTableOptions.Schema = FSchemaOptions.Schema;
  // The dialect is chosen once, from the database object given here. Without such an object the
  // type name is empty.
  FHelper = TDBObjectFactory::CreateDBHelper(GetSourceDBTypeName());
}

TTableSourceOptions::~TTableSourceOptions() = default;

std::string TTableSourceOptions::GetSourceDBTypeName() const {
  return FDBObject ? FDBObject->GetDBTypeName() : std::string();
}

void TTableSourceOptions::SetTable(const std::string& name) {
  FTableOptions.Table = name;
  // All three names must agree; ConfigureTable sets the last two again from the table options, so
  // a table name that was loaded from a file reaches them as well.
  ItemName = name;
  DefaultTableName = name;
}

std::string TTableSourceOptions::GetSelectSql() const {
  // The missing dialect is reported only when a statement is needed, so such options can still be
  // created, loaded and saved.
  if (!FHelper) throw Exception("No SQL dialect for the database kind \"" + GetSourceDBTypeName() + "\"");
  const TStringList names = GetSelectedColumnNames();
  return "select " + (names.Empty() ? std::string("*") : FHelper->JoinQuotedNames(names)) + " from " +
         FHelper->GetFullTableName(GetSchema(), GetTable());
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  FSchemaOptions.SaveToFile(fileName, section);
  FTableOptions.SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  FSchemaOptions.LoadFromFile(fileName, section);
  FTableOptions.LoadFromFile(fileName, section);
  // The table options hold a schema and a view setting of their own, which are brought into line
  // with the schema options just loaded.
  FTableOptions.Schema = FSchemaOptions.Schema;
  FTableOptions.ShowViews = FSchemaOptions.ShowViews;
  // Older sessions of an unload select their columns by name lists of
  // their own.
  if (LowerCase(section) == "unload" && SelectedColumnNames.Empty()) {
    const TIniFile ini(fileName, false);
    std::string fields = ini.ReadString(section, "SelectedFields", "");
    if (fields.empty()) fields = ini.ReadString(section, "UnloadFields", "");
    if (!fields.empty()) {
      SplitText(fields, ',', SelectedColumnNames);
      // Names are kept bare because GetSelectSql quotes them itself: the text "id","name" in
      // quotes becomes id and name.
      for (int i = 0; i < SelectedColumnNames.Count(); ++i)
        SelectedColumnNames[i] = DequoteText(SelectedColumnNames[i], '"');
    }
  }
}

bool TTableSourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  return o && FSchemaOptions.Equals(o->FSchemaOptions) && FTableOptions.Equals(o->FTableOptions) &&
         TSourceOptions::Equals(other);
}

std::string TTableSourceOptions::Describe() const {
  return TSourceOptions::Describe() + "\r\nSource Field Vantic Type:\r\n" + GetFieldTypesText().Text() +
         "\r\nSource Field DB Type:\r\n" + TableStruct().FieldDBTypes.Text();
}

void TTableSourceOptions::CreateTableStruct() {
  auto s = std::make_unique<TDBTableStruct>();
  s->SetDBObject(FDBObject);
  // The typed pointer is taken before the move, which leaves s empty. It stays valid only while
  // the base class keeps this structure.
  FDBTableStruct = s.get();
  SetTableStruct(std::move(s));
}

TDataReader* TTableSourceOptions::CreateDataReader() { return OriginReader(); }

void TTableSourceOptions::CreateOriginReader() {
  TDBConvertObjectFactory none;
  // Without a convert factory a default-built one supplies the reader.
  const TDBConvertObjectFactory& factory = FConvertFactory ? *FConvertFactory : none;
  std::unique_ptr<TDataReader> reader = factory.CreateReaderWithBuffer(TDBReadSettings::DBReadBuffer());
  FDBReader = dynamic_cast<TUniDBReader*>(reader.get());
  // This also catches a null reader. Raising before the handover means that the base class never
  // receives a reader that ConfigureTable could not set up; the local owner destroys it.
  if (!FDBReader) throw Exception("TTableSourceOptions: the source side's reader is no database reader");
  SetOriginReader(std::move(reader));
}

void TTableSourceOptions::ConfigureTable(std::string sql) {
  // FDBReader is used without a test, so CreateOriginReader must have succeeded first.
  FDBReader->SetSourceKind("Table");
  FDBReader->SetSchema(GetSchema());
  FDBReader->SetTableName(GetTable());
  FDBReader->SetSql(std::move(sql));
  ItemName = GetTable();
  DefaultTableName = GetTable();
}

// The statement is built before ConfigureTable starts, so a missing dialect raises while the
// reader still has its earlier settings.
void TTableSourceOptions::ConfigureReader() { ConfigureTable(GetSelectSql()); }

void TTableSourceOptions::ConfigureReaderForSample() {
  // The test is repeated because the sample does not go through GetSelectSql: it reads all
  // columns, whatever the selection.
  if (!FHelper) throw Exception("No SQL dialect for the database kind \"" + GetSourceDBTypeName() + "\"");
  ConfigureTable("select * from " + FHelper->GetFullTableName(GetSchema(), GetTable()));
}

void TTableSourceOptions::ApplyColumnsToStruct() {
  // The structure is emptied first so that nothing of an earlier table remains; schema and table
  // name must be set before FillStruct reads by them.
  FDBTableStruct->Reset();
  FDBTableStruct->Schema = GetSchema();
  FDBTableStruct->TableName = GetTable();
  FDBTableStruct->FillStruct();
  // While ColumnNames is empty the structure keeps the fields that FillStruct gave it.
  if (!ColumnNames.Empty()) FDBTableStruct->SetFieldNames(GetSelectedColumnNames());
}

TStringList TTableSourceOptions::GetSelectedColumnNames() const {
  // An explicit selection wins, in its own order; otherwise the base class decides. GetSelectSql
  // and ApplyColumnsToStruct both ask here, which keeps statement and structure on the same names.
  if (!SelectedColumnNames.Empty()) return SelectedColumnNames;
  return TSourceOptions::GetSelectedColumnNames();
}

std::string TTableSourceOptions::GetSourceName() const {
  // The caption stays empty without a database object or without a logon.
  const std::string caption = FDBObject && FDBObject->GetLogon() ? FDBObject->GetLogon()->GetCaption() : "";
  const std::string schema = Trim(GetSchema());
  // A schema of blanks counts as none, so no stray dot precedes the table name.
  return "DB: " + caption + ", Table: " + (schema.empty() ? "" : schema + ".") + Trim(GetTable());
}

std::string TTableSourceOptions::GetItemName() const { return Trim(GetTable()); }

void TTableSourceOptions::SetSourceProperty(const std::string&, const std::string&) {
  throw Exception("Abstract Error");
}

std::string TTableSourceOptions::GetSourceProperty(const std::string&) const { throw Exception("Abstract Error"); }
