/*
 * Turns a table definition of one database kind into one for another, changing it in place in a
 * fixed order of steps. Defaults are first cleaned while the columns still have their source
 * types; then the types are converted and adjusted; the target's rules for defaults and indexes
 * come last because they test the new types. MapTableInfo stores the two database types that steer
 * the steps, so a step called alone works with those of the latest MapTableInfo call.
 */
#include "UTableInfoMapper.h"

#include "UDBDictionary.h"
#include "UDBKind.h"
#include "UDBKindUtils.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UTextUtils.h"

namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A flag text read as a boolean; anything else raises as the platform does.
bool StrictFlag(const std::string& text) {
  // A readable text gives the same answer whatever the default, while an unreadable one returns
  // the default itself; two different answers therefore mean that the text is no boolean.
  if (StrToBoolDef(text, false) != StrToBoolDef(text, true))
    throw Exception("'" + text + "' is not a valid boolean value");
  return StrToBoolDef(text, false);
}

}  // namespace

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceDBType, const std::string& sourceSchema,
                                                  const std::string& sourceTable, const std::string& targetDBType,
                                                  const std::string& targetSchema, const std::string& targetTable) {
  TLog::GetLogger()->Debug("TTableInfoMapper.Map: " + sourceDBType + " " + sourceSchema + "." + sourceTable + " to " +
                           targetDBType + " " + targetSchema + "." + targetTable);
  if (!FSourceDictionary) throw Exception("TTableInfoMapper.Map: there is no source database to read " + sourceTable);
  std::unique_ptr<TTableInfo> info = FSourceDictionary->GetTableInfo(sourceSchema, sourceTable);
  info->Schema = targetSchema;
  info->TableName = targetTable;
  MapTableInfo(*info, sourceDBType, targetDBType);
  return info;
}

void TTableInfoMapper::MapTableInfo(TTableInfo& info, const std::string& sourceDBType,
                                    const std::string& targetDBType) {
  // The names tell whether both sides are the same database type, in which case most rules are
  // skipped; the kinds choose the rules. An empty kind equals no TDBKind, so no rule applies to
  // it.
  FSourceDBType = sourceDBType;
  FTargetDBType = targetDBType;
  FSourceKind = DBKindOf(sourceDBType);
  FTargetKind = DBKindOf(targetDBType);
  // This must precede the type conversion, because its rules look for source types such as MySQL's
  // "bit".
  ConvertDefaultValuesBySourceDBType(info);
  FFieldTypeMap.SetSourceDBType(sourceDBType);
  FFieldTypeMap.SetTargetDBType(targetDBType);
  info.FieldTypes = FFieldTypeMap.ConvertTypes(info.FieldTypes);
  AdjustTypes(info);
  ConvertDefaultValuesByDestDBType(info);
  RemoveLobIndexes(info);
}

std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& v) {
  std::string r = v;
  // The steps build on each other. "((0))" becomes "(0" here, from the first "(" to the first ")",
  // and the next step cuts it to "0".
  if (!Contains(r, "()") && Contains(r, "(") && Contains(r, ")")) r = TextBetween(r, "(", ")");
  // A call without arguments ("now()") stays as it is.
  if (Contains(r, "(") && !Contains(r, "()")) r = TextAfter(r, "(");
  // A cast is cut off: "'abc'::character varying" leaves "'abc'", which the last step unquotes. A
  // sequence call has been reduced to "'t_id_seq'::regclass" by now and gives the empty text,
  // which the caller treats as no default.
  if (Contains(r, "::")) r = Contains(r, "seq") ? std::string() : TextBefore(r, "::");
  if (Contains(r, "N'")) r = TextAfter(r, "N");
  if (r.size() >= 2 && r.front() == '\'' && r.back() == '\'') r = DequoteText(r, '\'');
  TLog::GetLogger()->Debug("TTableInfoMapper.SimplifyDefaultValue: " + v + " => " + r);
  return r;
}

void TTableInfoMapper::ConvertDefaultValuesBySourceDBType(TTableInfo& info) const {
  // Running backwards keeps a deletion from shifting entries that are still to be visited.
  for (int i = info.DefaultValues.Count() - 1; i >= 0; --i) {
    const std::string column = info.DefaultValues.Names(i);
    const std::string v = info.DefaultValues.ValueFromIndex(i);
    std::string d = SimplifyDefaultValue(v);
    bool remove = false;
    // The simplified value is kept even between equal database types; only the rules by kind are
    // skipped then.
    if (FSourceDBType != FTargetDBType) {
      const std::string t = info.FieldTypes.Values(column);
      if (FSourceKind == TDBKind::MySQL) {
        // The raw value is tested, not the simplified one: "b'1'" gives "1" and "b'0'" gives "0".
        if (t == "bit") d = Contains(v, "1") ? "1" : "0";
        else if (Contains(t, "int")) d = DequoteText(d, '"');
      } else if (FSourceKind == TDBKind::PostgreSQL) {
        if (Contains(t, "int") && Contains(v, "seq")) remove = true;
      } else if (FSourceKind == TDBKind::SQLite) {
        if (t == "boolean") d = Contains(LowerCase(v), "t") ? "1" : "0";
      }
    }
    // A default that came out empty is removed altogether instead of leaving "column=" behind.
    // Clearing d afterwards only serves the debug line.
    if (remove || d.empty()) {
      info.DefaultValues.Delete(i);
      d.clear();
    } else {
      info.DefaultValues[i] = column + "=" + d;
    }
    if (d != v)
      TLog::GetLogger()->Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + v + " => " + d);
  }
}

void TTableInfoMapper::AdjustTypes(TTableInfo& info) const {
  if (FSourceDBType == FTargetDBType) return;
  for (int i = 0; i < info.FieldTypes.Count(); ++i) {
    const std::string column = info.FieldTypes.Names(i);
    std::string t = info.FieldTypes.ValueFromIndex(i);
    // DB2 allows at most 31 decimal digits: "decimal(38,10)" becomes "double", "decimal(31,2)"
    // stays. A precision that cannot be read counts as 0 and changes nothing.
    if (FTargetKind == TDBKind::DB2 && Contains(t, "decimal(") &&
        StrToInt64Def(Trim(TextBetween(t, "(", ",")), 0) > 31)
      t = "double";
    // Every 18-digit whole number fits into a bigint. A missing or unreadable auto-increment flag
    // counts as false here, unlike in RemoveLobIndexes, which raises for an unreadable one.
    if (StrToBoolDef(info.AutoIncrement.Values(column), false) && t == "numeric(18,0)") t = "bigint";
    info.FieldTypes[i] = column + "=" + t;
  }
}

void TTableInfoMapper::ConvertDefaultValuesByDestDBType(TTableInfo& info) const {
  if (FSourceDBType == FTargetDBType) return;
  for (int i = info.DefaultValues.Count() - 1; i >= 0; --i) {
    const std::string column = info.DefaultValues.Names(i);
    const std::string v = info.DefaultValues.ValueFromIndex(i);
    const std::string t = info.FieldTypes.Values(column);
    std::string d = v;
    bool remove = false;
    // The types are the target's by now. The search for "text" also catches "tinytext" and
    // "longtext".
    if (FTargetKind == TDBKind::MySQL && (Contains(t, "text") || t == "datetime")) remove = true;
    if (FTargetKind == TDBKind::SqlServer && LowerCase(info.PrimaryKeys.Values(column)) == "true") remove = true;
    // A default of null, in any letter case, becomes "0" for an integer column and is dropped for
    // the others.
    if (!remove && LowerCase(v) == "null") {
      if (Contains(t, "int")) d = "0";
      else remove = true;
    }
    if (remove) {
      info.DefaultValues.Delete(i);
      d.clear();
    } else {
      info.DefaultValues[i] = column + "=" + d;
    }
    if (d != v) TLog::GetLogger()->Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + v + " => " + d);
  }
  if (FTargetKind == TDBKind::MySQL) {
    int stamps = 0;
    // Each match adds 1. A single timestamp column keeps its default; from two on, all timestamp
    // columns lose theirs.
    for (int i = 0; i < info.FieldTypes.Count(); ++i) stamps += info.FieldTypes.ValueFromIndex(i) == "timestamp";
    if (stamps > 1)
      for (int i = info.DefaultValues.Count() - 1; i >= 0; --i)
        if (info.FieldTypes.Values(info.DefaultValues.Names(i)) == "timestamp") info.DefaultValues.Delete(i);
  }
}

bool TTableInfoMapper::IsUnindexableType(const std::string& t) const {
  const std::string lower = LowerCase(t);
  if (FTargetKind == TDBKind::DB2) {
    const bool varchar = IsVarcharWithLength(t);
    // Large types are refused by name, a varchar by its length: "varchar(1022)" can be indexed,
    // "varchar(1023)" cannot.
    return (!varchar && (t == "blob" || t == "clob" || t == "dbclob" || t == "long varchar" ||
                         t == "long vargraphic")) ||
           (varchar && StrToInt64Def(Trim(TextBetween(t, "(", ")")), 0) > 1022);
  }
  if (FTargetKind == TDBKind::Oracle) return t == "blob" || t == "clob" || t == "nclob";
  if (FTargetKind == TDBKind::MySQL) return Contains(lower, "blob") || Contains(lower, "text");
  if (FTargetKind == TDBKind::SqlServer) return Contains(lower, "(max)");
  return false;
}

void TTableInfoMapper::RemoveLobIndexes(TTableInfo& info) const {
  for (int i = info.Indexes.Count() - 1; i >= 0; --i) {
    const std::string index = info.Indexes.Names(i);
    // An index over several columns goes as well when one of them is a
    // large object: the server refuses it either way.
    TStringList columns;
    SplitText(info.Indexes.ValueFromIndex(i), ',', columns);
    TStringList lobColumns;
    for (const std::string& column : columns)
      if (IsUnindexableType(info.FieldTypes.Values(column))) lobColumns.Add(column);
    if (lobColumns.Empty()) continue;
    info.Indexes.Delete(i);
    // The kind is listed under the index's name in a separate list, so it is looked up and removed
    // too; an index without a kind is no error.
    const int kind = info.IndexKinds.IndexOfName(index);
    if (kind >= 0) info.IndexKinds.Delete(kind);
    for (const std::string& column : lobColumns) info.PrimaryKeys.SetValue(column, "false");
  }
  // This comes last so that an auto-increment column ends up as a key even if a dropped index has
  // just set its flag to "false". The "-1" is also written after ConvertDefaultValuesByDestDBType
  // has made its test for "true".
  for (int i = 0; i < info.AutoIncrement.Count(); ++i)
    if (StrictFlag(info.AutoIncrement.ValueFromIndex(i))) info.PrimaryKeys.SetValue(info.AutoIncrement.Names(i), "-1");
}
