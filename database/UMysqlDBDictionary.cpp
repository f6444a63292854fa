/*
 * Answers questions about a MySQL or MariaDB schema by querying INFORMATION_SCHEMA and copying the
 * rows into string lists. Each query method follows the same path: a fresh query, bound parameters
 * where a table is named, then a loop to Eof. GetTableInfo runs two such queries, columns first
 * and index rows second, and gathers both in one TTableInfo whose lists are keyed by column or
 * index name. PlainDefault evens out the one difference between the two servers that matters here,
 * the form of column defaults.
 */
#include "UMysqlDBDictionary.h"

#include "ULog.h"
#include "USysUtils.h"
#include "UUniConnection.h"

namespace {

// MariaDB reports a column default as an SQL expression: NULL for none and
// string literals in quotes. The table definition holds the plain value, as
// MySQL reports it: no entry for NULL and the text of a literal.
std::string PlainDefault(const TUniField& field, bool mariaDb) {
  // A database NULL and MariaDB's bare word NULL both come back as an empty string. A MariaDB
  // default that is the text NULL arrives in quotes, so it misses the test for the bare word and
  // keeps its text.
  if (field.IsNull()) return {};
  std::string v = field.AsString();
  if (!mariaDb) return v;
  if (v == "NULL") return {};
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
    std::string plain;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      char c = v[i];
      // A doubled quote stands for one: 'it''s' gives it's. The bound i + 2 < v.size() keeps the
      // closing quote from being taken as the second half of a pair.
      if (c == '\'' && i + 2 < v.size() && v[i + 1] == '\'') {
        ++i;
      } else if (c == '\\' && i + 2 < v.size()) {
        char e = v[++i];
        c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '0' ? '\0' : e;
      }
      plain.push_back(c);
    }
    return plain;
  }
  // Unquoted MariaDB defaults, such as numbers or current_timestamp(), pass through unchanged.
  return v;
}

}  // namespace

std::unique_ptr<TStringList> TMysqlDBDictionary::GetSchemas() {
  auto q = NewQuery();
  q->SetSQL("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
  q->Open();
  auto result = std::make_unique<TStringList>();
  for (; !q->Eof(); q->Next()) result->Add(q->FieldByName("SCHEMA_NAME").AsStringView());
  return result;
}

std::string TMysqlDBDictionary::GetDefaultSchema() const { return CheckConnection().Database(); }

std::unique_ptr<TStringList> TMysqlDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                                 const std::string& table) {
  TLog::GetLogger()->Info("TMysqlDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  auto q = NewQuery();
  q->SetSQL("SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS"
            " WHERE TABLE_SCHEMA = :schema and TABLE_NAME = :table ORDER BY ORDINAL_POSITION");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  auto result = std::make_unique<TStringList>();
  for (; !q->Eof(); q->Next())
    result->SetValue(q->FieldByName("COLUMN_NAME").AsStringView(),
                     LowerCase(q->FieldByName("COLUMN_TYPE").AsStringView()));
  return result;
}

std::unique_ptr<TTableInfo> TMysqlDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::GetLogger()->Info("TMysqlDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;

  auto q = NewQuery();
  q->SetSQL("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH,"
            " NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS"
            " WHERE TABLE_SCHEMA = :schema and TABLE_NAME = :table ORDER BY ORDINAL_POSITION");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  // MariaDB names itself in its version string; the result decides how each default below is read.
  const bool mariaDb = CheckConnection().ServerVersion().find("MariaDB") != std::string::npos;
  for (; !q->Eof(); q->Next()) {
    std::string column = q->FieldByName("COLUMN_NAME").AsString();
    std::string type = LowerCase(q->FieldByName("DATA_TYPE").AsStringView());
    // DATA_TYPE carries no size, so it is put back from the numeric columns: precision 10 and
    // scale 2 make "decimal(10,2)". Types outside these two branches keep the bare name.
    if (type.find("decimal") != std::string::npos || type.find("numeric") != std::string::npos)
      type += "(" + q->FieldByName("NUMERIC_PRECISION").AsString() + "," +
              q->FieldByName("NUMERIC_SCALE").AsString() + ")";
    else if (type == "char" || type == "varchar" || type == "enum" || type == "varbinary")
      type += "(" + q->FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString() + ")";
    info->FieldNames.Add(column);
    info->FieldTypes.SetValue(column, type);
    info->NotNull.SetValue(column, BoolToStr(q->FieldByName("IS_NULLABLE").AsStringView() == "NO"));
    info->AutoIncrement.SetValue(column, BoolToStr(q->FieldByName("EXTRA").AsStringView() == "auto_increment"));
    info->DefaultValues.SetValue(column, PlainDefault(q->FieldByName("COLUMN_DEFAULT"), mariaDb));
  }

  q = NewQuery();
  q->SetSQL("SELECT INDEX_NAME, COLUMN_NAME, NON_UNIQUE FROM INFORMATION_SCHEMA.STATISTICS"
            " WHERE TABLE_SCHEMA = :schema and TABLE_NAME = :table ORDER BY INDEX_NAME, SEQ_IN_INDEX");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  for (; !q->Eof(); q->Next()) {
    std::string index = q->FieldByName("INDEX_NAME").AsString();
    std::string column = q->FieldByName("COLUMN_NAME").AsString();
    // MySQL reserves the index name PRIMARY for the primary key. Its columns go to PrimaryKeys
    // only, and the continue keeps them out of Indexes and IndexKinds.
    if (index == "PRIMARY") {
      info->PrimaryKeys.SetValue(column, BoolToStr(true));
      continue;
    }
    // There is one row per index column, so later rows extend the entry: an index on a and b is
    // stored first as "a", then as "a,b". This relies on the ordering by SEQ_IN_INDEX.
    int at = info->Indexes.IndexOfName(index);
    if (at >= 0)
      info->Indexes.SetValueFromIndex(at, info->Indexes.ValueFromIndex(at) + "," + column);
    else
      info->Indexes.SetValue(index, column);
    info->IndexKinds.SetValue(index, q->FieldByName("NON_UNIQUE").AsStringView() == "0" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}
