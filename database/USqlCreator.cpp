#include "USqlCreator.h"

#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "UDataStructUtil.h"
#include "UDateFormatParser.h"
#include "ULog.h"
#include "USqlText.h"
#include "UTableStruct.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Characters the statement scanner takes as part of a ":name" reference.
bool IsParamNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNumberType(TFieldType t) {
  if (IsNumericFieldType(t)) return true;
  // Types the MySQL provider and other sources report as well: DECIMAL
  // wider than 15 digits, and the small and wide integer and float types.
  switch (t) {
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle: return true;
    default: return false;
  }
}

// CR and LF each become one blank.
std::string LineBreaksToBlanks(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

// s of a type text "decimal(p,s)" or "numeric(p,s)" (any letter case); -1
// for any other type.
int ScaleOfType(const std::string& dbType) {
  const std::string t = LowerCase(dbType);
  size_t open = t.find("decimal(");
  if (open == std::string::npos) open = t.find("numeric(");
  if (open == std::string::npos) return -1;
  const size_t comma = t.find(',', open);
  const size_t close = t.find(')', open);
  if (close == std::string::npos) return -1;
  if (comma == std::string::npos || comma > close) return 0;
  return StrToIntDef(Trim(t.substr(comma + 1, close - comma - 1)), -1);
}

TSqlSyntax SyntaxOf(const std::string& dbType) {
  if (dbType == "MySQL") return TSqlSyntax::MySQL();
  return TSqlSyntax{false, false, false};
}

}  // namespace

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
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
  DBHelper();
  FTableStruct->DateFormatParser().ResetFormatCaches();
  BuildParamNames();
  ClassifyColumns();
  const int n = FTableStruct->FieldNames.Count();
  FNumberKinds.assign(static_cast<size_t>(n), TNumberFormat::nfUndefined);
  FColumnDateFormats.assign(static_cast<size_t>(n), std::string());
  FColumnHasNullMarker.assign(static_cast<size_t>(n), false);
  FColumnNullMarkers.assign(static_cast<size_t>(n), std::string());
  FColumnScales.assign(static_cast<size_t>(n), -1);
  FColumnBinaryFloat.assign(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    FColumnDateFormats[k] = FTableStruct->DateFormats.Values(FieldName(i));
    const std::string dbType = GetColumnDBType(i);
    FColumnScales[k] = ScaleOfType(dbType);
    const std::string lower = LowerCase(Trim(dbType));
    FColumnBinaryFloat[k] = GetColumnFieldType(i) == TFieldType::ftFloat &&
                            (lower.rfind("double", 0) == 0 || lower.rfind("float", 0) == 0 ||
                             lower.rfind("real", 0) == 0);
    const int m = FTableStruct->NullIfs.IndexOfName(FieldName(i));
    if (m >= 0) {
      FColumnHasNullMarker[k] = true;
      FColumnNullMarkers[k] = UpperCase(FTableStruct->NullIfs.ValueFromIndex(m));
    }
  }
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
    FParamNames.Add(name);
  }
}

void TSqlCreator::ClassifyColumns() {
  FDateColumns.Clear();
  FNumberColumns.Clear();
  FLobColumns.Clear();
  FHasBinaryLob = false;
  const TTableStruct& ts = *FTableStruct;
  if (ts.FieldTypes.empty()) {
    for (int i = 0; i < ts.DateFormats.Count(); ++i) FDateColumns.Add(ts.DateFormats.Names(i));
    FNumberColumns.AddStrings(FSourceNumberColumns.Empty() ? ts.NumberFields : FSourceNumberColumns);
    return;
  }
  for (int i = 0; i < ts.FieldNames.Count(); ++i) {
    const TFieldType t = GetColumnFieldType(i);
    if (IsDateTimeFieldType(t)) {
      FDateColumns.Add(ts.FieldNames[i]);
    } else if (IsNumberType(t)) {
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
  const TFieldType type = FTableStruct->FieldTypes.empty() ? TFieldType::ftDateTime : GetColumnFieldType(column);
  std::string f = FTableStruct->DateFormatParser().GetSqlDateFormat(
      FTableStruct->DateFormats.Values(FieldName(column)), type);
  if (Trim(f).empty() || LowerCase(f) == "auto detect") return plain;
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
  const std::string t = LowerCase(FTableStruct->LoadType);
  if (t == "update") return GetUpdateSql();
  if (t == "upsert") return GetUpsertSql();
  return GetInsertSql();
}

std::string TSqlCreator::GetInsertSql() const {
  return "insert into " + GetFullTableName() + " (" + DBHelper().JoinQuotedNames(FTableStruct->FieldNames) +
         ") \r\n  values (" + FParamExprs.Join(",") + ") ";
}

std::string TSqlCreator::GetBatchInsertSql() {
  Prepare();
  std::string values;
  const bool rawNames = FTableStruct->DBType() == "SQL Server";
  for (int i = 0; i < FTableStruct->FieldNames.Count(); ++i) {
    if (i) values += ",";
    values += rawNames ? ":" + FieldName(i) : FParamExprs[i];
  }
  return "insert into " + GetFullTableName() + " (" + DBHelper().JoinQuotedNames(FTableStruct->FieldNames) +
         ") \r\n  values (" + values + ") ";
}

std::string TSqlCreator::GetUpdateSql() const {
  const TDBHelper& h = DBHelper();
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
  return m >= 0 && SameText(FTableStruct->NullIfs.ValueFromIndex(m), value);
}

bool TSqlCreator::IsNullMarkerAt(int column, std::string_view value) const {
  const size_t k = static_cast<size_t>(column);
  return k < FColumnHasNullMarker.size() && FColumnHasNullMarker[k] && SameText(FColumnNullMarkers[k], value);
}

bool TSqlCreator::IsEmptyDate(std::string_view t) {
  // Empty words and the zero dates of the database kinds. Real calendar
  // dates (1899-12-31, 1900-01-01 ...) are values like any other and are
  // written as they stand.
  return t.empty() || t == "-" || t == "--" || t == "null" || SameText(t, "N/A") || t == "0000-00-00" ||
         t == "0000-00-00 00:00:00" || t == "0000-00-00 00:00:00.0" || t == "00-00-0000" || t == "0/0/0 0:0:0.0";
}

std::string TSqlCreator::ConvertDateValue(const std::string& fieldName, std::string_view value) {
  return FTableStruct->DateFormatParser().ConvertValue(value, FTableStruct->DateFormats.Values(fieldName));
}

const std::string& TSqlCreator::ConvertDateValueAt(int column, std::string_view value) {
  return FTableStruct->DateFormatParser().ConvertValue(value, FColumnDateFormats[static_cast<size_t>(column)]);
}

bool TSqlCreator::HasResolvedDateFormat(int column) const {
  const size_t k = static_cast<size_t>(column);
  if (k >= FColumnDateFormats.size()) return false;
  const std::string_view f = TrimView(FColumnDateFormats[k]);
  return !f.empty() && !SameText(f, "auto detect");
}

TNumberFormat TSqlCreator::NumberKindAt(int column) const {
  const size_t k = static_cast<size_t>(column);
  return k < FNumberKinds.size() ? FNumberKinds[k] : TNumberFormat::nfUndefined;
}

bool TSqlCreator::IsIntegerText(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

bool TSqlCreator::IsDecimalText(std::string_view s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t e = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++e;
    if (e == 0) return false;
  }
  return i == s.size();
}

TNumberWrap TSqlCreator::UnwrapNumber(std::string_view t, std::string_view& inner) {
  inner = t;
  if (t.find_first_of("()") == std::string_view::npos) return TNumberWrap::None;
  if (t.back() != ')') return TNumberWrap::Refused;
  for (std::string_view w : {std::string_view("NumberInt("), std::string_view("NumberLong(")}) {
    if (t.size() >= w.size() && SameText(t.substr(0, w.size()), w)) {
      inner = TrimView(t.substr(w.size(), t.size() - w.size() - 1));
      return inner.find_first_of("()") == std::string_view::npos ? TNumberWrap::Wrapper : TNumberWrap::Refused;
    }
  }
  if (t.front() != '(') return TNumberWrap::Refused;
  inner = TrimView(t.substr(1, t.size() - 2));
  // A plain amount only: no sign of its own, no second pair.
  if (inner.empty() || inner.front() == '-' || inner.front() == '+' ||
      inner.find_first_of("()") != std::string_view::npos)
    return TNumberWrap::Refused;
  return TNumberWrap::Negative;
}

std::string_view TSqlCreator::ParseNumberTo(int column, std::string_view value, std::string_view mode,
                                            std::string& buffer) {
  TNumberFormat& kind = FNumberKinds.at(static_cast<size_t>(column));
  const std::string_view trimmed = TrimView(value);
  if (kind == TNumberFormat::nfUndefined) {
    const TNumberFormat k = FNumberParser.Classify(value);
    // Letters and digits ("1F", "ABC") are no number of a column: such a
    // value decides nothing and is handed back as it stands.
    if (k == TNumberFormat::nfHex) return trimmed;
    kind = k;
    TLog::GetLogger()->Debug("In TSqlCreator.ParseNumber, " + FieldName(column) + " => " + NumberFormatName(kind));
  }
  // A plain number is its own number text in every mode but "DB" under a
  // decimal comma; it is handed back without rewriting.
  if (kind == TNumberFormat::nfNormal && IsDecimalText(trimmed) &&
      (mode != "DB" || FNumberParser.SystemSeparator() == '.'))
    return trimmed;
  // A column read as yes/no words still takes numbers as numbers: only the
  // words themselves become 1 and 0.
  TNumberFormat k = kind;
  if (k == TNumberFormat::nfBoolean && FNumberParser.Classify(value) != TNumberFormat::nfBoolean)
    k = TNumberFormat::nfNormal;
  FNumberParser.ToSqlNumber(value, k, mode, buffer);
  return buffer;
}

std::string_view TSqlCreator::ParseNumberAlone(std::string_view value, std::string_view mode,
                                               std::string& buffer) const {
  const TNumberFormat kind = FNumberParser.Classify(value);
  // Never hexadecimal: the value is handed back as it stands.
  if (kind == TNumberFormat::nfHex) return TrimView(value);
  FNumberParser.ToSqlNumber(value, kind, mode, buffer);
  return buffer;
}

std::string TSqlCreator::ParseNumber(int column, std::string_view value, std::string_view mode) {
  std::string buffer;
  return std::string(ParseNumberTo(column, value, mode, buffer));
}

TDateTime TSqlCreator::GetDateTimeValue(int column, std::string_view value) {
  const std::string& f = FieldName(column);
  TDateFormatParser& parser = FTableStruct->DateFormatParser();
  std::string fm = FTableStruct->DateFormats.Values(f);
  if (fm.empty()) {
    fm = parser.DetectValueFormat(value);
    FTableStruct->DateFormats.SetValue(f, fm);
  }
  return parser.StrToDateTime(value, fm);
}

TFieldType TSqlCreator::GetColumnFieldType(int column) const {
  auto it = FTableStruct->FieldTypes.find(FieldName(column));
  return it == FTableStruct->FieldTypes.end() ? TFieldType::ftUnknown : it->second;
}

bool TSqlCreator::IsBinaryFloatColumn(int column) const {
  const size_t k = static_cast<size_t>(column);
  return k < FColumnBinaryFloat.size() && FColumnBinaryFloat[k];
}

int TSqlCreator::GetColumnScale(int column) const {
  const size_t k = static_cast<size_t>(column);
  return k < FColumnScales.size() ? FColumnScales[k] : -1;
}

std::string TSqlCreator::GetColumnDBType(int column) const {
  return FTableStruct->FieldDBTypes.Values(FieldName(column));
}

std::string TSqlCreator::ValueLiteral(int column, std::string_view value, bool& wholeExpression) {
  wholeExpression = false;
  const std::string& f = FieldName(column);
  const TDBHelper& h = DBHelper();
  const std::string v = IsNullMarker(f, value) ? std::string("null") : std::string(value);
  if (IsDateColumn(f)) {
    const std::string flat = LineBreaksToBlanks(v);
    const std::string t = LowerCase(Trim(flat));
    if (IsEmptyDate(t)) {
      wholeExpression = true;
      return "null";
    }
    const std::string current = h.GetCurrentDateExpr();
    if (!current.empty() && t == current) {
      wholeExpression = true;
      return t;
    }
    // The value is converted as it stands; only the converted text is
    // escaped for the literal.
    return "'" + h.EscapeString(ConvertDateValue(f, flat)) + "'";
  }
  if (GetColumnFieldType(column) == TFieldType::ftBoolean) {
    if (value.empty()) return "null";
    const std::string n = ParseNumber(column, value, "SQL");
    if (LowerCase(FTableStruct->DBType()).find("postgres") != std::string::npos) {
      if (n == "1" || SameText(n, "true")) return "True";
      if (n == "0" || SameText(n, "false")) return "False";
      throw Exception("'" + n + "' is not a valid boolean value");
    }
    int64_t i = 0;
    if (!TryStrToInt64(n, i)) throw Exception("'" + n + "' is not a valid integer value");
    return IntToStr(i);
  }
  if (IsNumberColumn(f)) {
    const std::string s = Trim(LineBreaksToBlanks(v));
    const std::string t = LowerCase(s);
    if (t.empty() || t == "null" || t == "n/a" || t == "na" || t == "nan" || t == "-" || t == "--") return "null";
    std::string_view inner;
    const TNumberWrap wrap = UnwrapNumber(s, inner);
    // Only a plain number goes into the statement bare; any other text is
    // a quoted literal, for the server to accept or refuse.
    const std::string quoted = "'" + h.EscapeString(value) + "'";
    if (wrap == TNumberWrap::Refused) return quoted;
    const std::string n = ParseNumber(column, inner, "SQL");
    if (!IsDecimalText(n)) return quoted;
    if (wrap == TNumberWrap::Negative) return n[0] == '-' || n[0] == '+' ? quoted : "-" + n;
    return n;
  }
  if (v == "null") return "null";
  return "'" + h.EscapeString(v) + "'";
}

std::string TSqlCreator::FillParamValue(const std::string& sql, int column, std::string_view value) {
  bool whole = false;
  const std::string literal = ValueLiteral(column, value, whole);
  const std::string& p = FParamNames[column];
  const std::string& expr = FParamExprs[column];
  const size_t inExpr = expr.find(":" + p);
  std::string out;
  size_t from = 0;
  // Placeholders are found by the statement scanner, which skips quoted
  // text: a literal put in for another column is never taken for one.
  for (const TSqlParamRef& r : FindSqlParamRefs(sql, SyntaxOf(FTableStruct->DBType()))) {
    if (!SameText(r.Name, p)) continue;
    size_t start = r.Offset, length = r.Length;
    if (whole && inExpr != std::string::npos && r.Offset >= inExpr &&
        sql.compare(r.Offset - inExpr, expr.size(), expr) == 0) {
      start = r.Offset - inExpr;
      length = expr.size();
    }
    if (start < from) continue;
    out.append(sql, from, start - from);
    out += literal;
    from = start + length;
  }
  out.append(sql, from, std::string::npos);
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
  FDateColumns.Clear();
  for (int i = 0; i < FTableStruct->DateFormats.Count(); ++i) FDateColumns.Add(FTableStruct->DateFormats.Names(i));
}

void TSqlCreator::AddSourceNumberColumns(const TTableStruct& source) {
  FSourceNumberColumns.Clear();
  for (const auto& [name, type] : source.FieldTypes)
    if (!name.empty() && IsNumberType(type)) FSourceNumberColumns.Add(name);
}
