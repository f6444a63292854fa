/*
 * Reads a database's catalogue row by row into name=value lists and builds simple statements
 * through the provider's dialect. SetConnection sets the connection and the dialect together.
 * Without a connection the catalogue reads throw, and without a dialect the methods that need one
 * throw. GetTableInfo fills one definition in turn from columns, indexes and extras, each a
 * virtual step that a derived dictionary can replace.
 */
#include "UDBDictionary.h"

#include "UDBObjectFactory.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniMetaData.h"

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  // A null connection also drops the old dialect. A provider without a dialect raises nothing
  // here; Helper() throws at the first use.
  FHelper = connection ? TDBObjectFactory::CreateDBHelper(connection->ProviderName()) : nullptr;
}

TUniConnection& TDBDictionary::CheckConnection() const {
  if (!FConnection) throw Exception("The dictionary has no connection");
  return *FConnection;
}

const TDBHelper& TDBDictionary::Helper() const {
  if (!FHelper) throw Exception("No SQL dialect for the provider \"" + GetProviderName() + "\"");
  return *FHelper;
}

std::string TDBDictionary::GetProviderName() const { return FConnection ? FConnection->ProviderName() : ""; }

bool TDBDictionary::HasSchemas() const {
  std::string p = LowerCase(GetProviderName());
  // A provider other than these three counts as having schemas, and so does the empty name of a
  // dictionary without a connection.
  return p != "access" && p != "sqlite" && p != "dbf";
}

std::string TDBDictionary::GetDatabaseName() const { return CheckConnection().Database(); }

std::string TDBDictionary::GetFullTableName(std::string_view schema, std::string_view table) const {
  return Helper().GetFullTableName(schema, table);
}

std::string TDBDictionary::GetSelectAllSql(std::string_view schema, std::string_view table) const {
  return "select * from " + GetFullTableName(schema, table);
}

bool TDBDictionary::CanCountRecords(std::string_view sql) const {
  return Helper().CanCountRecords(FConnection, sql);
}

namespace {

// Restrictions are set before Open because they select the rows. GetIndexes calls this twice on
// one object, so kind and restrictions are set anew on each call.
void OpenMetaData(TUniMetaData& md, const char* kind, const std::string& schema, const std::string& table) {
  md.SetMetaDataKind(kind);
  md.Restrictions().SetValue("TABLE_SCHEMA", schema);
  md.Restrictions().SetValue("TABLE_NAME", table);
  md.Open();
}

std::string Lower(const TUniMetaData& md, const char* field) { return LowerCase(md.FieldByName(field).AsStringView()); }
std::string Text(const TUniMetaData& md, const char* field) { return md.FieldByName(field).AsString(); }

}  // namespace

std::unique_ptr<TStringList> TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  std::string s = GetRestrictionName(schema), t = GetRestrictionName(table);
  TLog::GetLogger()->Info("TDBDictionary.GetDBFieldTypes: " + s + "." + t);
  auto result = std::make_unique<TStringList>();
  TUniMetaData md(&CheckConnection());
  OpenMetaData(md, "Columns", s, t);
  for (; !md.Eof(); md.Next()) {
    std::string type = Lower(md, "DATA_TYPE");
    // Precision 10 and scale 2 give "decimal(10,2)". When the catalogue gives neither, the result
    // is "decimal(,)", a form whose empty brackets TDBFieldTypeMap removes.
    if (type == "decimal" || type == "numeric")
      type += "(" + Text(md, "DATA_PRECISION") + "," + Text(md, "DATA_SCALE") + ")";
    else if (type == "varchar" || type == "nvarchar" || type == "char" || type == "nchar" || type == "vargraphic" ||
             type == "varbinary")
      type += "(" + Text(md, "DATA_LENGTH") + ")";
    result->SetValue(Text(md, "COLUMN_NAME"), type);
  }
  return result;
}

// Appends to the definition it is given, with the column name as the key that joins the separate
// lists.
void TDBDictionary::GetColumns(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniMetaData md(&CheckConnection());
  OpenMetaData(md, "Columns", GetRestrictionName(schema), GetRestrictionName(table));
  for (; !md.Eof(); md.Next()) {
    std::string name = Text(md, "COLUMN_NAME");
    std::string type = Lower(md, "DATA_TYPE");
    if (type == "decimal" || type == "numeric") {
      type += "(" + Text(md, "DATA_PRECISION") + "," + Text(md, "DATA_SCALE") + ")";
    } else if (type == "varchar" || type == "nvarchar" || type == "varchar2" || type == "nvarchar2" ||
               type == "vargraphic" || type == "varbinary") {
      // SQL Server reports -1 as the length of a MAX column, so a varchar of length -1 becomes
      // "varchar(MAX)", a spelling the type map knows.
      std::string len = Text(md, "DATA_LENGTH");
      type += "(" + (len == "-1" ? std::string("MAX") : len) + ")";
    } else if (type == "char" || type == "nchar") {
      type += "(" + Text(md, "DATA_LENGTH") + ")";
    }
    info.FieldNames.Add(name);
    info.FieldTypes.SetValue(name, type);
    // Only the text "0" marks a column as not null; an empty or other value leaves it nullable.
    info.NotNull.SetValue(name, BoolToStr(Text(md, "NULLABLE") == "0"));
    // The generic rows are not asked for auto-increment, so each column starts as false.
    // GetTableExtras runs later in GetTableInfo and can change it.
    info.AutoIncrement.SetValue(name, BoolToStr(false));
    info.DefaultValues.SetValue(name, Text(md, "DEFAULT_VALUE"));
  }
}

void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  std::string s = GetRestrictionName(schema), t = GetRestrictionName(table);
  TUniMetaData md(&CheckConnection());
  OpenMetaData(md, "Indexes", s, t);
  // A UNIQUE value that cannot be read as a boolean counts as not unique.
  for (; !md.Eof(); md.Next())
    info.IndexKinds.SetValue(Text(md, "INDEX_NAME"),
                             StrToBoolDef(Text(md, "UNIQUE"), false) ? "UNIQUE" : "NON_UNIQUE");
  OpenMetaData(md, "IndexColumns", s, t);
  // There is one row per index column, joined in the order of arrival: rows (ix, a) and (ix, b)
  // give "ix=a,b". The column order of the index therefore rests on the row order.
  for (; !md.Eof(); md.Next()) {
    std::string index = Text(md, "INDEX_NAME"), column = Text(md, "COLUMN_NAME");
    int at = info.Indexes.IndexOfName(index);
    if (at >= 0)
      info.Indexes.SetValueFromIndex(at, info.Indexes.ValueFromIndex(at) + "," + column);
    else
      info.Indexes.SetValue(index, column);
  }
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::GetLogger()->Info("TDBDictionary.GetTableInfo: " + GetRestrictionName(schema) + "." +
                          GetRestrictionName(table));
  auto info = std::make_unique<TTableInfo>();
  // The definition keeps the caller's spelling; the form from GetRestrictionName serves only the
  // lookups and the log.
  info->Schema = schema;
  info->TableName = table;
  GetColumns(schema, table, *info);
  GetIndexes(schema, table, *info);
  // Comes last, so an override finds the columns and indexes already filled in.
  GetTableExtras(schema, table, *info);
  return info;
}

std::unique_ptr<TStringList> TDBDictionary::GetUniqueKeyColumns(const std::string& schema,
                                                                const std::string& table) {
  TTableInfo info;
  info.Schema = schema;
  info.TableName = table;
  // Reads the indexes alone, as the column details are not needed here.
  GetIndexes(schema, table, info);
  auto result = std::make_unique<TStringList>();
  for (int i = 0; i < info.IndexKinds.Count(); ++i) {
    if (info.IndexKinds.ValueFromIndex(i) != "UNIQUE") continue;
    std::string columns = info.Indexes.Values(info.IndexKinds.Names(i));
    // A comma means several columns. "ux=email" adds email, but "ux=a,b" is skipped, because only
    // the pair is unique and neither column identifies a row by itself.
    if (columns.find(',') == std::string::npos) result->Add(columns);
  }
  return result;
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const {
  return "drop table " + GetFullTableName(schema, table);
}
