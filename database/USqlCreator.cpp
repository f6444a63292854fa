/*
 * Builds the SQL text for one destination table and the literals that can replace its parameters.
 * SetTableStruct comes first; Prepare then derives parameter names, column classes, the
 * converter's plans and the parameter expressions, in an order that lets the later steps read the
 * earlier results. The lists of names and expressions run parallel to FieldNames, so one column
 * index serves them all. GetSql and GetBatchInsertSql prepare by themselves, while the const
 * statement builders and MakeTemplate work with what the last Prepare left behind.
 */
#include "USqlCreator.h"

#include <charconv>

#include "UCharUtils.h"
#include "UDBKind.h"
#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "UDataStructUtil.h"
#include "UDateFormatParser.h"
#include "ULoadType.h"
#include "ULog.h"
#include "USqlText.h"
#include "UTableStruct.h"

namespace {

// Characters the statement scanner takes as part of a ":name" reference.
bool IsParamNameChar(char c) {
  // Bytes from 0x80 up count as name characters, so that a multi-byte UTF-8 letter is not cut in
  // the middle or turned into underscores.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

TSqlSyntax SyntaxOf(const std::string& dbType) {
  if (DBKindOf(dbType) == TDBKind::MySQL) return TSqlSyntax::MySQL();
  return TSqlSyntax{false, false, false};
}

}  // namespace

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
  // A type without a dialect leaves FDBHelper null here and is reported at the first call of
  // DBHelper. Names, classes and expressions still describe the previous structure until Prepare
  // runs.
  FDBHelper = tableStruct ? TDBObjectFactory::CreateDBHelper(tableStruct->DBType()) : nullptr;
}

TDBHelper& TSqlCreator::DBHelper() const {
  if (!FTableStruct) throw Exception("The SQL text creator has no table structure");
  if (!FDBHelper) throw Exception("No SQL dialect for the database type \"" + FTableStruct->DBType() + "\"");
  return *FDBHelper;
}

const std::string& TSqlCreator::FieldName(int column) const { return FTableStruct->FieldNames[column]; }

// --- preparing ---------------------------------------------------------------

void TSqlCreator::Prepare() {
  // Called for its checks alone: it raises before anything is derived when the structure or its
  // dialect is missing.
  DBHelper();
  FTableStruct->DateFormatParser().ResetFormatCaches();
  BuildParamNames();
  ClassifyColumns();
  const int n = FTableStruct->FieldNames.Count();
  // The converter takes the column classes by position, while the class lists hold names, hence
  // the translation.
  std::vector<bool> dates(static_cast<size_t>(n)), numbers(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    dates[static_cast<size_t>(i)] = IsDateColumn(FieldName(i));
    numbers[static_cast<size_t>(i)] = IsNumberColumn(FieldName(i));
  }
  // Must run after ClassifyColumns, which supplies both flags, and before BuildParamExprs, because
  // DateParamExpr asks the converter for the plan of a date column.
  FConverter.Compile(*FTableStruct, dates, numbers);
  BuildParamExprs();
}

void TSqlCreator::BuildParamNames() {
  FParamNames.Clear();
  const TStringList& names = FTableStruct->FieldNames;
  for (int i = 0; i < names.Count(); ++i) {
    std::string name = MakeParamName(names[i]);
    // Any character the statement scanner would end the name at (a comma,
    // "=", "+", ";" ...) becomes "_" too, so every column keeps a parameter.
    for (char& c : name)
      if (!IsParamNameChar(c)) c = '_';
    while (FParamNames.IndexOf(name) >= 0) name = MakeNumberedName(name, 30, 4);
    // MakeTemplate finds a column by its parameter name and takes the first match, so no two
    // columns may share one. Replacing characters can create such a clash, as when "a,b" and "a=b"
    // both end as "a_b"; the loop above renumbers until the name is free.
    FParamNames.Add(name);
  }
}

void TSqlCreator::ClassifyColumns() {
  FDateColumns.Clear();
  FNumberColumns.Clear();
  FLobColumns.Clear();
  FHasBinaryLob = false;
  const TTableStruct& ts = *FTableStruct;
  // Without field types the classes come from the settings: a name with an entry in DateFormats is
  // a date column, and the number columns are those noted from the source or, if there are none,
  // NumberFields. No column counts as a LOB in this case.
  if (ts.FieldTypes.empty()) {
    for (int i = 0; i < ts.DateFormats.Count(); ++i) FDateColumns.Add(ts.DateFormats.Names(i));
    FNumberColumns.AddStrings(FSourceNumberColumns.Empty() ? ts.NumberFields : FSourceNumberColumns);
    return;
  }
  for (int i = 0; i < ts.FieldNames.Count(); ++i) {
    // A column enters at most one of the three lists. One without an entry in FieldTypes is
    // ftUnknown.
    const TFieldType t = GetColumnFieldType(i);
    if (IsDateTimeFieldType(t)) {
      FDateColumns.Add(ts.FieldNames[i]);
    } else if (IsNumberColumnFieldType(t)) {
      FNumberColumns.Add(ts.FieldNames[i]);
    } else if (IsLobFieldType(t)) {
      FLobColumns.Add(ts.FieldNames[i]);
      if (IsBinaryLobFieldType(t)) FHasBinaryLob = true;
    }
  }
}

void TSqlCreator::BuildParamExprs() {
  FParamExprs.Clear();
  const TDBHelper& h = DBHelper();
  for (int i = 0; i < FTableStruct->FieldNames.Count(); ++i) {
    const std::string& f = FieldName(i);
    const std::string& p = FParamNames[i];
    // An empty type means the structure knows no database type for the column. The dialect then
    // has nothing to build a typed expression from, and the bare reference is used, such as ":p"
    // for the parameter p.
    const std::string t = GetColumnDBType(i);
    if (IsLobColumn(f))
      FParamExprs.Add(t.empty() ? ":" + p : h.GetLobParamExpr(p, t));
    else if (IsDateColumn(f))
      FParamExprs.Add(DateParamExpr(i));
    else
      FParamExprs.Add(t.empty() ? ":" + p : h.GetParamExpr(p, t));
  }
}

std::string TSqlCreator::DateParamExpr(int column) const {
  const TDBHelper& h = DBHelper();
  const std::string& p = FParamNames[column];
  const std::string t = GetColumnDBType(column);
  const std::string plain = t.empty() ? ":" + p : h.GetParamExpr(p, t);
  if (!h.UseStringToDateFunction()) return plain;
  // A column whose values the converter hands over in the server's own
  // notation (a TIME column's times, dates detected value by value) needs
  // no string-to-date function.
  const TColumnPlan& plan = FConverter.Plan(column);
  if (!plan.HasDateFormat || plan.ResolvedDateFormat.PerRecord) return plain;
  // With no field types to tell a date from a date with time, the fuller type is assumed.
  const TFieldType type = FTableStruct->FieldTypes.empty() ? TFieldType::ftDateTime : GetColumnFieldType(column);
  std::string f = FTableStruct->DateFormatParser().GetSqlDateFormat(
      FTableStruct->DateFormats.Values(FieldName(column)), type);
  // Neither an empty format nor "auto detect" is a pattern the server could parse with, so the
  // parameter goes in without a string-to-date function.
  if (Trim(f).empty() || LowerCase(f) == "auto detect") return plain;
  // A format that contains the word ParamName is a complete expression rather than a pattern. With
  // the parameter d, "f(ParamName)" becomes "f(:d)" and no function is put around it. The 9 is the
  // length of "ParamName", and just its first occurrence is replaced.
  const size_t at = f.find("ParamName");
  if (at != std::string::npos) return f.replace(at, 9, ":" + p);
  // The format is the user's text: it goes into the statement as a literal.
  return h.GetStringToDateFunction(type) + "(:" + p + ",'" + h.EscapeString(f) + "')";
}

// --- statements --------------------------------------------------------------

std::string TSqlCreator::GetFullTableName() const {
  return DBHelper().GetFullTableName(FTableStruct->Schema, FTableStruct->TableName);
}

std::string TSqlCreator::GetSql() {
  Prepare();
  // Replace yields a plain INSERT too: emptying the table is a separate statement, from
  // GetDeleteSql or GetTruncateSql, which the caller has to run.
  switch (LoadTypeOf(FTableStruct->LoadType).value_or(TLoadType::Append)) {
    case TLoadType::Update:
      return GetUpdateSql();
    case TLoadType::Upsert:
      return GetUpsertSql();
    case TLoadType::Append:
    case TLoadType::Replace:
      break;
  }
  return GetInsertSql();
}

std::string TSqlCreator::GetInsertSql() const { return GetInsertHead() + " " + GetInsertRowSql() + " "; }

std::string TSqlCreator::GetInsertHead() const {
  return "insert into " + GetFullTableName() + " (" + DBHelper().JoinQuotedNames(FTableStruct->FieldNames) +
         ") \r\n  values";
}

std::string TSqlCreator::GetInsertRowSql() const { return "(" + FParamExprs.Join(",") + ")"; }

std::string TSqlCreator::GetBatchInsertSql() {
  Prepare();
  std::string values;
  // For SQL Server the references carry the field names as they are, not the cleaned names of
  // FParamNames, and no type or date expression surrounds them. Code that binds this statement by
  // name must use the same names.
  const bool rawNames = DBKindOf(FTableStruct->DBType()) == TDBKind::SqlServer;
  for (int i = 0; i < FTableStruct->FieldNames.Count(); ++i) {
    if (i) values += ",";
    values += rawNames ? ":" + FieldName(i) : FParamExprs[i];
  }
  return "insert into " + GetFullTableName() + " (" + DBHelper().JoinQuotedNames(FTableStruct->FieldNames) +
         ") \r\n  values (" + values + ") ";
}

std::string TSqlCreator::GetUpdateSql() const {
  const TDBHelper& h = DBHelper();
  // The key is matched without regard to letter case or surrounding blanks, so " id " finds the
  // column ID.
  const std::string key = UpperCase(Trim(FTableStruct->UpdateKey));
  std::string assignments, where;
  for (int i = 0; i < FTableStruct->FieldNames.Count(); ++i) {
    const std::string& f = FieldName(i);
    const std::string& e = FParamExprs[i];
    if (!key.empty() && UpperCase(f) == key)
      where = "where " + h.QuoteName(f) + "=" + e + " ";
    else
      assignments += h.QuoteName(f) + "=" + e + ",";
  }
  if (where.empty())
    throw Exception("The update key \"" + FTableStruct->UpdateKey + "\" is not a column of " + GetFullTableName() +
                    ": an update without its key would change every row");
  // Takes off the comma after the last assignment. With the columns ID, A and B and the key "id",
  // the loop leaves A and B in the assignments and ID in the WHERE part alone.
  if (!assignments.empty()) assignments.pop_back();
  return "update " + GetFullTableName() + " set " + assignments + "\r\n" + where;
}

std::string TSqlCreator::GetUpsertSql() const {
  return DBHelper().GetUpsertSql(FTableStruct->Schema, FTableStruct->TableName, FTableStruct->UpdateKey,
                                 FTableStruct->FieldNames, FParamExprs);
}

// --- values ------------------------------------------------------------------

bool TSqlCreator::IsNullMarker(std::string_view fieldName, std::string_view value) const {
  const int m = FTableStruct->NullIfs.IndexOfName(fieldName);
  // The test of m keeps a field without a marker from matching an empty value.
  return m >= 0 && SameText(FTableStruct->NullIfs.ValueFromIndex(m), value);
}

std::string TSqlCreator::ConvertDateValue(const std::string& fieldName, std::string_view value) {
  return FTableStruct->DateFormatParser().ConvertValue(value, FTableStruct->DateFormats.Values(fieldName));
}

TDateTime TSqlCreator::GetDateTimeValue(int column, std::string_view value) {
  const std::string& f = FieldName(column);
  TDateFormatParser& parser = FTableStruct->DateFormatParser();
  std::string fm = FTableStruct->DateFormats.Values(f);
  if (fm.empty()) {
    fm = parser.DetectValueFormat(value);
    // Storing the format does more than spare later detection: in a structure without field types,
    // the entry makes ClassifyColumns treat the column as a date at the next Prepare.
    FTableStruct->DateFormats.SetValue(f, fm);
  }
  return parser.StrToDateTime(value, fm);
}

TFieldType TSqlCreator::GetColumnFieldType(int column) const {
  // Looked up with find because operator[] would insert an entry, and a FieldTypes that is no
  // longer empty tells ClassifyColumns and DateParamExpr that the types are known.
  auto it = FTableStruct->FieldTypes.find(FieldName(column));
  return it == FTableStruct->FieldTypes.end() ? TFieldType::ftUnknown : it->second;
}

std::string TSqlCreator::GetColumnDBType(int column) const {
  return FTableStruct->FieldDBTypes.Values(FieldName(column));
}

void TSqlCreator::AppendLiteral(std::string& out, int column, const TColumnValue& v) const {
  switch (v.Kind) {
    case TColumnValueKind::Null: out += "null"; return;
    case TColumnValueKind::Integer: {
      // A 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run out of
      // room and its error code needs no check.
      char text[24];
      const auto r = std::to_chars(text, text + sizeof text, v.Integer);
      out.append(text, r.ptr);
      return;
    }
    case TColumnValueKind::Double: {
      // The shortest text that reads back as the same double.
      char text[32];
      // Unlike printf, to_chars ignores the locale, so the decimal mark is a point. The longest
      // results have 24 characters, such as -2.2250738585072014e-308.
      const auto r = std::to_chars(text, text + sizeof text, v.Double);
      out.append(text, r.ptr);
      return;
    }
    case TColumnValueKind::Decimal:
      // A plain number text (checked by the converter). The server reads an
      // unquoted number with an exponent as a double: such a text is
      // quoted, as the live path binds it, and read exactly.
      if (v.Text.find_first_of("eE") == std::string_view::npos) {
        // For example, 12.50 is written bare, while 1E3 takes the other branch and becomes '1E3'.
        out.append(v.Text);
      } else {
        out += '\'';
        out.append(v.Text);
        out += '\'';
      }
      return;
    case TColumnValueKind::Bytes: DBHelper().AppendBytesLiteral(out, v.Text); return;
    case TColumnValueKind::Text:
    case TColumnValueKind::DateTime:
      // A date arrives as text and becomes a quoted literal like any other. A string-to-date
      // function around it comes from the slot's Prefix and Suffix, not from here.
      out += '\'';
      DBHelper().AppendEscapedString(out, v.Text);
      out += '\'';
      return;
    case TColumnValueKind::Reject: throw Exception(std::string(v.Text));
  }
}

TStatementTemplate TSqlCreator::MakeTemplate(const std::string& sql) const {
  // A slot is pushed together with the text before it, and the remaining text follows at the end,
  // so Texts has one entry more than Slots; FillParamValue relies on this when it reads Texts[i +
  // 1]. "(:a,:b)" gives the texts "(", "," and ")" and two slots.
  TStatementTemplate t;
  const int n = FTableStruct->FieldNames.Count();
  size_t from = 0;
  for (const TSqlParamRef& r : FindSqlParamRefs(sql, SyntaxOf(FTableStruct->DBType()))) {
    int column = -1;
    for (int i = 0; i < n && column < 0; ++i)
      if (SameText(r.Name, FParamNames[i])) column = i;
    // A reference that matches no column stays in the text, since from does not move. One that
    // starts before from lies inside a date expression already covered by the previous slot.
    if (column < 0 || r.Offset < from) continue;
    size_t start = r.Offset, end = r.Offset + r.Length;
    TStatementTemplate::TSlot slot;
    slot.Column = column;
    if (IsDateColumn(FieldName(column))) {
      // The slot covers the whole date expression around the reference.
      const std::string& expr = FParamExprs[column];
      const size_t inExpr = expr.find(":" + FParamNames[column]);
      // The slot widens only if the statement holds the exact expression at this place and it does
      // not reach back into the previous slot; otherwise it covers the bare reference. With the
      // expression "f(:d,'x')" inExpr is 2, so a reference at offset 30 gives start 28 and end 37,
      // the Prefix "f(" and the Suffix ",'x')".
      if (inExpr != std::string::npos && r.Offset >= inExpr && r.Offset - inExpr >= from &&
          sql.compare(r.Offset - inExpr, expr.size(), expr) == 0) {
        start = r.Offset - inExpr;
        end = start + expr.size();
        slot.Prefix = expr.substr(0, inExpr);
        slot.Suffix = expr.substr(inExpr + r.Length);
      }
    }
    t.Texts.push_back(sql.substr(from, start - from));
    t.Slots.push_back(std::move(slot));
    from = end;
  }
  t.Texts.push_back(sql.substr(from));
  return t;
}

std::string TSqlCreator::FillParamValue(const std::string& sql, int column, std::string_view value) {
  const TColumnValue v = FConverter.Convert(column, value);
  std::string literal;
  AppendLiteral(literal, column, v);
  // The statement is split before the value goes in, so a colon inside this value is not scanned
  // as a reference.
  const TStatementTemplate t = MakeTemplate(sql);
  std::string out = t.Texts[0];
  for (size_t i = 0; i < t.Slots.size(); ++i) {
    const TStatementTemplate::TSlot& slot = t.Slots[i];
    if (slot.Column != column) {
      // Slots of other columns are written back as references, so that the result can be passed in
      // again to fill the next column.
      out += slot.Prefix + ":" + FParamNames[slot.Column] + slot.Suffix;
    } else if (v.Kind == TColumnValueKind::Null) {
      out += literal;
    } else {
      out += slot.Prefix + literal + slot.Suffix;
    }
    out += t.Texts[i + 1];
  }
  return out;
}

// --- pass-through ------------------------------------------------------------

std::string TSqlCreator::GetDBType() const { return FTableStruct->DBType(); }
std::string TSqlCreator::GetSchema() const { return FTableStruct->Schema; }
std::string TSqlCreator::GetTableName() const { return FTableStruct->TableName; }
std::string TSqlCreator::GetLoadType() const { return FTableStruct->LoadType; }
std::string TSqlCreator::GetUpdateKey() const { return FTableStruct->UpdateKey; }
void TSqlCreator::ClearDateFormats() { FTableStruct->DateFormats.Clear(); }

void TSqlCreator::ReadSourceSampleForToFile(const TSampleRows& sample) {
  FTableStruct->ReadSourceSampleForToFile(sample);
  // Reading the sample may change DateFormats, so the date columns are listed afresh. The
  // converter's plans and the parameter expressions wait for the next Prepare.
  FDateColumns.Clear();
  for (int i = 0; i < FTableStruct->DateFormats.Count(); ++i) FDateColumns.Add(FTableStruct->DateFormats.Names(i));
}

void TSqlCreator::AddSourceNumberColumns(const TTableStruct& source) {
  // Each call replaces the earlier list. ClassifyColumns reads it at the next Prepare, and only
  // for a destination without field types.
  FSourceNumberColumns.Clear();
  for (const auto& [name, type] : source.FieldTypes)
    if (!name.empty() && IsNumberColumnFieldType(type)) FSourceNumberColumns.Add(name);
}
