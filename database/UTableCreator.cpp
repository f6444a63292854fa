/*
 * Builds the CREATE TABLE and CREATE INDEX text from a table definition and cleans or checks the
 * names that go into it. Build first completes the not-null flags in the caller's definition, then
 * makes the column names unique and loads one column at a time into FCurrentField, which the
 * virtual clause methods of a kind read. The finished statements stay in members until the next
 * Build; GetSql only joins them, and ExecuteSql runs whatever text it is given. Quoting, escaping
 * and full table names come from the kind's FDBHelper, which exists only after Initialize.
 */
#include "UTableCreator.h"

#include "UDBImportSettings.h"
#include "UDataStructUtil.h"
#include "USqlExecutor.h"
#include "USysUtils.h"
#include "UTextUtils.h"
#include "UUniSqlExecutor.h"

namespace {

const char* const kCrLf = "\r\n";

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character, so counting
// those bytes counts characters.
bool IsUtf8Lead(unsigned char c) { return (c & 0xC0) != 0x80; }

// Accepts the -1 of a failed look-up and reads it as false, so callers need no check of their own.
bool ReadsTrue(const TStringList& list, int index) {
  return index >= 0 && StrToBoolDef(list.ValueFromIndex(index), false);
}

// Position of the occurrence-th entry (0-based) whose name is name, ignoring
// letter case; -1 when there are fewer.
int IndexOfNameOccurrence(const TStringList& list, const std::string& name, int occurrence) {
  // The count goes down only on a matching name, because && skips the decrement otherwise.
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list.Names(i), name) && occurrence-- == 0) return i;
  return -1;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  return StringReplace(text, from, to, true);
}

}  // namespace

int64_t Utf8CharCount(std::string_view text) {
  int64_t n = 0;
  for (const char c : text)
    if (IsUtf8Lead(static_cast<unsigned char>(c))) ++n;
  return n;
}

// Cuts just before the lead byte of the first character too many, so a multi-byte character is
// never split: "aéb" with count 2 gives the three bytes of "aé".
std::string Utf8Left(std::string_view text, int64_t count) {
  if (count <= 0) return {};
  int64_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (IsUtf8Lead(static_cast<unsigned char>(text[i])) && seen++ == count) return std::string(text.substr(0, i));
  return std::string(text);
}

TTableCreator::TTableCreator() : FRandom(std::random_device{}()) {}

TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  FillDataTypes();
  FillLobTypes();
  // Normalize deletes the quote and forbidden characters and turns separators into "_"; CheckName
  // reports forbidden characters and separators. A change to the last two lists therefore affects
  // both cleaned and typed names.
  FQuoteChars = {"\"", "[", "]"};
  FForbiddenChars = {"(", ")", "'", "#", "$"};
  FSeparators = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  FFullWidthParentheses = {"\xEF\xBC\x88", "\xEF\xBC\x89"};
  FDBHelper = CreateDBHelper();
  FDefaultTypeChoices.Clear();
  // Recorded before the settings can replace FDefaultColumnType below, so the choices keep the
  // kind's own default, which FillDataTypes has to set first.
  FDefaultTypeChoices.Add(LowerCase(FDefaultColumnType));
  FDefaultTypeChoices.Add(LowerCase(FDBHelper->GetNClobTypeNames()));
  if (!TDBImportSettings::DefaultFieldType().empty()) FDefaultColumnType = TDBImportSettings::DefaultFieldType();
}

TTableCreator& TTableCreator::SetSqlExecutor(TSqlExecutor* executor) {
  FSqlExecutor = executor;
  return *this;
}

TTableCreator& TTableCreator::SetTableInfo(TTableInfo* info) {
  FTableInfo = info;
  return *this;
}

std::string TTableCreator::GetFullTableName() const {
  return FDBHelper->GetFullTableName(FTableInfo->Schema, FTableInfo->TableName);
}

std::string TTableCreator::EscapeLiteral(std::string_view text) const {
  // A live server escapes by its own SQL mode; otherwise quotes are doubled,
  // which every mode reads back.
  const auto* executor = dynamic_cast<const TUniSqlExecutor*>(FSqlExecutor);
  if (executor && executor->Connection()) return FDBHelper->EscapeStringFor(executor->Connection(), text);
  std::string out;
  FDBHelper->AppendEscapedString(out, text);
  return out;
}

// ---- names ---------------------------------------------------------------

std::string TTableCreator::Normalize(std::string_view name, int maxLength, bool dottedPath) const {
  // Quotes and forbidden characters go first, so the path pieces below are compared without them.
  std::string r = Trim(name);
  for (const std::string& q : FQuoteChars) r = ReplaceAll(r, q, "");
  for (const std::string& f : FForbiddenChars) r = ReplaceAll(r, f, "");
  if (dottedPath && r.find('.') != std::string::npos) {
    TStringList pieces;
    SplitText(r, '.', pieces);
    std::string path = r;
    for (int i = 0; i + 1 < pieces.Count(); ++i) {
      const std::string& p = pieces[i];
      const std::string& next = pieces[i + 1];
      // A plural followed by its singular is dropped: "orders.order.id" becomes "order.id" and,
      // after the separators are replaced, "order_id".
      if (p == next + "s") {
        path = TextAfter(path, p + ".");
      } else if (p.find('-') != std::string::npos && next.starts_with(TextAfter(p, "-"))) {
        // A hyphenated tail that the next piece repeats is dropped: "order-item.item_id" becomes
        // "order.item_id" and ends as "order_item_id".
        path = TextBefore(path, p) + TextBefore(p, "-") + TextAfter(path, p);
      }
    }
    r = path;
  }
  // The two multi-character separators first, then the single ones in order.
  for (const std::string& s : FSeparators)
    if (s.size() > 1) r = ReplaceAll(r, s, "_");
  // Replacing "/" before the longer separators would turn "<br/>" into "<br_>", which would no
  // longer match. Each separator gives its own "_", so "a - b" becomes "a___b".
  for (const std::string& s : FSeparators)
    if (s.size() == 1) r = ReplaceAll(r, s, "_");
  for (const std::string& p : FFullWidthParentheses) r = ReplaceAll(r, p, "_");
  if (Utf8CharCount(r) > maxLength) r = Utf8Left(r, maxLength);
  return NormalizeNameCase(r);
}

// Dots in a table name just become "_"; the path shortening is for field names.
std::string TTableCreator::NormalizeTableName(std::string_view name) const {
  return Normalize(name, GetMaxTableNameLength(), false);
}

std::string TTableCreator::NormalizeFieldName(std::string_view name) const {
  return Normalize(name, GetMaxFieldNameLength(), true);
}

TStringList TTableCreator::MakeFieldNames(const TStringList& rawNames) const {
  TStringList names;
  for (const std::string& raw : rawNames) {
    // The first column to get a name keeps it; a later one is renumbered from its own last result
    // until it is free.
    std::string name = NormalizeFieldName(raw);
    while (names.IndexOf(name) >= 0) name = MakeNumberedName(name, GetMaxFieldNameLength(), 4);
    names.Add(name);
  }
  return names;
}

std::string TTableCreator::CheckName(std::string_view name, const std::string& what, int maxLength) const {
  if (Utf8CharCount(name) > maxLength) return what + " length can not > " + IntToStr(maxLength) + ".";
  // Each character found is listed once, in the order of the lists and not of the name: "a.b c"
  // reports the blank before the dot.
  std::string found;
  for (const std::string& f : FForbiddenChars)
    if (name.find(f) != std::string_view::npos) found += f + " ";
  for (const std::string& s : FSeparators)
    if (name.find(s) != std::string_view::npos) found += s + " ";
  if (found.empty()) return {};
  return what + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(std::string_view name) const {
  return CheckName(name, "Table Name", GetMaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(std::string_view name) const {
  return CheckName(name, "Field Name", GetMaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(std::string_view name) const {
  return CheckName(name, "Index Name", GetMaxFieldNameLength());
}

// ---- build ---------------------------------------------------------------

void TTableCreator::Build() {
  if (!FTableInfo) throw Exception("TTableCreator.Build: no table definition.");
  // Must run before BuildTableSql, because LoadCurrentField reads the not-null flags set here.
  PrepareNotNull();
  BuildTableSql();
  BuildIndexSqls();
}

void TTableCreator::PrepareNotNull() {
  TTableInfo& t = *FTableInfo;
  for (int i = 0; i < t.PrimaryKeys.Count(); ++i)
    if (ReadsTrue(t.PrimaryKeys, i)) t.NotNull.SetValue(t.PrimaryKeys.Names(i), "-1");
  for (int i = 0; i < t.Indexes.Count(); ++i) {
    const std::string columns = t.Indexes.ValueFromIndex(i);
    // The kind must be exactly "UNIQUE" in upper case. A unique index over several columns leaves
    // their flags alone.
    if (t.IndexKinds.Values(t.Indexes.Names(i)) == "UNIQUE" && columns.find(',') == std::string::npos)
      t.NotNull.SetValue(Trim(columns), "-1");
  }
}

void TTableCreator::MakeUniqueColumnNames() {
  // MySQL, like most servers, does not tell "ID" from "id": duplicates are
  // found without regard to letter case.
  const int max = GetMaxFieldNameLength();
  FColumnNames.Clear();
  for (const std::string& field : FTableInfo->FieldNames) {
    std::string name = Utf8Left(field, max);
    if (FColumnNames.IndexOf(name) >= 0) {
      for (int n = 2;; ++n) {
        const std::string suffix = "_" + IntToStr(n);
        // The name gives up room for the suffix so that the result stays within max: with a limit
        // of 10, a second "customer_i" becomes "customer_2". The suffix is plain ASCII, so its
        // bytes count as characters.
        const int64_t room = max - static_cast<int64_t>(suffix.size());
        const std::string candidate = Utf8Left(name, room) + suffix;
        if (FColumnNames.IndexOf(candidate) < 0) {
          name = candidate;
          break;
        }
      }
    }
    // Added at once, so later columns are checked against it: "ID", "id", "Id" become "ID",
    // "id_2", "Id_3".
    FColumnNames.Add(name);
  }
}

void TTableCreator::LoadCurrentField(int column) {
  // A column's settings are those of its own entry: the n-th column of a
  // name (ignoring case) takes the n-th entry of that name, so a column that
  // was renamed to stay unique keeps its type and flags.
  const TTableInfo& t = *FTableInfo;
  const std::string& original = t.FieldNames[column];
  // Counts the earlier columns of the same name: for "ID", "Name", "id" the third column gets 1
  // and so reads the second "id" entry of each list.
  int occurrence = 0;
  for (int i = 0; i < column; ++i)
    if (SameText(t.FieldNames[i], original)) ++occurrence;
  auto value = [&](const TStringList& list) {
    const int i = IndexOfNameOccurrence(list, original, occurrence);
    return i < 0 ? std::string() : list.ValueFromIndex(i);
  };
  auto flag = [&](const TStringList& list) {
    return ReadsTrue(list, IndexOfNameOccurrence(list, original, occurrence));
  };
  // The statement uses the unique name, while the look-ups above go by the original one, under
  // which the settings are stored.
  FCurrentField.Name = FColumnNames[column];
  FCurrentField.FieldType = Trim(value(t.FieldTypes));
  if (FCurrentField.FieldType.empty()) FCurrentField.FieldType = FDefaultColumnType;
  FCurrentField.NotNull = flag(t.NotNull);
  FCurrentField.PrimaryKey = flag(t.PrimaryKeys);
  FCurrentField.AutoIncrement = flag(t.AutoIncrement);
  FCurrentField.DefaultValue = Trim(value(t.DefaultValues));
}

void TTableCreator::BuildTableSql() {
  MakeUniqueColumnNames();
  std::string sql = "create table " + GetFullTableName() + " (" + kCrLf;
  std::string keys;
  for (int i = 0; i < FColumnNames.Count(); ++i) {
    // Has to come before the clause calls below: GetDefaultClause takes no argument and finds its
    // column through CurrentField.
    LoadCurrentField(i);
    const TFieldInfo& f = FCurrentField;
    std::string column = FDBHelper->QuoteName(f.Name) + " " + GetColumnTypeText(f.FieldType);
    if (!f.DefaultValue.empty()) column += GetDefaultClause();
    if (f.NotNull) column += " not null ";
    // Passes the whole column text, not null included, so that a kind can rewrite the column
    // instead of only appending to it.
    if (f.AutoIncrement) column = AddAutoIncrement(column);
    if (f.PrimaryKey) keys += FDBHelper->QuoteName(f.Name) + ",";
    sql += column + "," + kCrLf;
  }
  // The constraint is left out when the text already contains PRIMARY KEY, for example from a
  // kind's auto-increment clause, so the key is not declared twice. When it is written, the comma
  // after the last column separates it.
  if (!keys.empty() && UpperCase(sql).find("PRIMARY KEY") == std::string::npos) {
    keys = RemoveTrailingChar(keys, ',');
    // Table "order-items 2024" gives "pk_order_items2024".
    std::string constraint = "pk_" + ReplaceAll(ReplaceAll(FTableInfo->TableName, " ", ""), "-", "_");
    constraint = Utf8Left(constraint, GetMaxFieldNameLength());
    sql += "CONSTRAINT " + FDBHelper->QuoteName(constraint) + " PRIMARY KEY(" + keys + ")";
  } else {
    // Trim removes the closing CR LF first; otherwise the comma would not be the last character
    // and would stay before the parenthesis.
    sql = RemoveTrailingChar(Trim(sql), ',');
  }
  FTableSql = sql + kCrLf + ")" + GetTableSuffix();
}

bool TTableCreator::IsPrimaryKeyIndex(std::string_view columnText) const {
  TStringList pieces;
  SplitText(columnText, ',', pieces);
  for (const std::string& piece : pieces) {
    // A column listed in PrimaryKeys with a false flag does not count as a key column.
    const int i = FTableInfo->PrimaryKeys.IndexOfName(Trim(piece));
    if (ReadsTrue(FTableInfo->PrimaryKeys, i)) return true;
  }
  return false;
}

std::string TTableCreator::MakeIndexName(std::string_view indexName) const {
  std::string name(indexName);
  // When names are not local, "ix" on table "orders" becomes "ix_orders", while a name that
  // already ends with the table name stays as it is.
  if (!IsIndexNameLocal() && !EndsText(FTableInfo->TableName, name)) name += "_" + FTableInfo->TableName;
  name = ReplaceAll(name, " ", "");
  name = Utf8Left(name, GetMaxFieldNameLength());
  return ReplaceAll(name, ".", "_");
}

void TTableCreator::BuildIndexSqls() {
  FIndexSqls.Clear();
  TStringList used;
  std::uniform_int_distribution<int> suffix(0, 99);
  const TTableInfo& t = *FTableInfo;
  for (int i = 0; i < t.Indexes.Count(); ++i) {
    const std::string indexName = t.Indexes.Names(i);
    const std::string columnText = t.Indexes.ValueFromIndex(i);
    // One shared key column is enough to skip the index: with key "id", an index on "id,code" gets
    // no statement.
    if (IsPrimaryKeyIndex(columnText)) continue;
    const std::string kind = t.IndexKinds.Values(indexName);
    std::string name = MakeIndexName(indexName);
    // Index names are unique per table on the server: a repeated name gets
    // a numbered tail (a short name keeps its letters).
    const std::string base = Utf8CharCount(name) > 3 ? DropRight(name, 3) : name;
    // The first 200 tries draw a random number from 0 to 99, so a repeated name can differ between
    // builds. After that the try count itself is used, which does not repeat, so the loop ends
    // even when all random tails are taken.
    for (int tries = 0; used.IndexOf(name) >= 0; ++tries)
      name = base + "_" + IntToStr(tries < 200 ? suffix(FRandom) : tries);
    used.Add(name);
    TStringList pieces;
    SplitText(columnText, ',', pieces);
    std::string columns;
    for (int k = 0; k < pieces.Count(); ++k) columns += (k ? "," : "") + FDBHelper->QuoteName(Trim(pieces[k]));
    FIndexSqls.Add("create " + std::string(kind == "UNIQUE" ? "unique " : "") + "index " +
                   FDBHelper->QuoteName(name) + " on " + GetFullTableName() + " (" + columns + ")");
  }
}

// Uses what the last Build left and does not build by itself. A table suffix that already ends
// with ";" gets no second one.
std::string TTableCreator::GetSql() const {
  std::string sql = FTableSql;
  if (!sql.ends_with(';')) sql += ";";
  if (FIndexSqls.Empty()) return sql;
  sql += kCrLf;
  for (int i = 0; i < FIndexSqls.Count(); ++i) sql += (i ? kCrLf : "") + FIndexSqls[i] + ";";
  return sql;
}

bool TTableCreator::ExecuteSql(std::string_view sql) {
  if (!FSqlExecutor) throw Exception("TTableCreator.ExecuteSql: no SQL executor.");
  BeforeExecuteSql(sql);
  const bool ok = FSqlExecutor->Execute(sql);
  // Also runs when Execute returns false, but not when it throws, so a kind's override cannot
  // count on being called after every BeforeExecuteSql.
  AfterExecuteSql();
  return ok;
}
