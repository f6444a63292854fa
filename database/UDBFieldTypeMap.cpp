/*
 * Translates column types between database kinds in two steps: the source's native name to a
 * common type, then the common type to the target's native name. SetSourceDBType and
 * SetTargetDBType choose the two tables and have to come before a conversion. ConvertTypes takes a
 * whole column list and calls ConvertType for each entry, which carries the length over and fits
 * it to the target's limits. When source and target have the same name, the mapping is skipped and
 * only a few spellings are repaired.
 */
#include "UDBFieldTypeMap.h"

#include "UDBKind.h"
#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UTextUtils.h"
#include "UUniConnection.h"
#include "UVanticFieldTypeMap.h"

namespace {

// native name -> common type, per kind in the order of TypeMapKindIndex.
const char* const kAccess[] = {"varchar=nvarchar", "longchar=nclob", "byte=int", "integer=bigint", "counter=bigint",
                               "real=real", "double=double", "numeric=numeric", "currency=money", "guid=varchar",
                               "datetime=datetime", "date=date", "time=time", "timestamp=timestamp", "bit=bit",
                               "longbinary=blob", "binary=raw"};
// The (MAX) forms are keys of their own because GetBaseTypeName keeps that suffix. It also
// lower-cases the name, so these keys match only while IndexOfName ignores case. SQL Server's
// timestamp is a row version and not a time, hence varchar.
const char* const kSqlServer[] = {
    "bigint=bigint", "binary=raw", "bit=bit", "char=char", "date=date", "datetime=datetime", "decimal=decimal",
    "float=float", "image=blob", "int=int", "money=money", "nchar=nchar", "ntext=nclob", "numeric=numeric",
    "nvarchar=nvarchar", "nvarchar(MAX)=nclob", "real=real", "smalldatetime=datetime", "smallint=int",
    "smallmoney=money", "sql_variant=other", "text=clob", "timestamp=varchar", "tinyint=int",
    "uniqueidentifier=varchar", "varbinary=blob", "varbinary(MAX)=blob", "varchar=varchar", "varchar(MAX)=clob",
    "xml=xml"};
// An Oracle date also holds a time of day, so it maps to datetime; mapping it to date would lose
// the time.
const char* const kOracle[] = {"binary_double=double", "binary_float=float", "long=blob", "long raw=clob",
                               "blob=blob", "clob=clob", "nclob=nclob", "char=char", "nchar=nchar",
                               "varchar2=varchar", "nvarchar2=nvarchar", "date=datetime", "timestamp=timestamp",
                               "number=decimal", "raw=raw"};
const char* const kMysql[] = {
    "bigint=bigint", "binary=raw", "bit=bit", "blob=blob", "bool=bit", "boolean=bit", "char=nchar", "date=date",
    "datetime=datetime", "decimal=decimal", "double=double", "enum=nvarchar", "float=float", "int=int",
    "longblob=blob", "longtext=nclob", "mediumblob=blob", "mediumint=int", "mediumtext=nclob", "numeric=numeric",
    "real=real", "set=int", "smallint=int", "text=nclob", "time=time", "timestamp=timestamp", "tinyblob=blob",
    "tinyint=int", "tinytext=nclob", "varbinary=raw", "varchar=nvarchar", "year=int"};
const char* const kDb2[] = {"smallint=int", "integer=int", "bigint=bigint", "decimal=decimal", "real=real",
                            "double=double", "character=char", "varchar=varchar", "graphic=nvarchar",
                            "vargraphic=nvarchar", "date=date", "time=time", "timestamp=timestamp", "blob=blob",
                            "clob=clob", "dbclob=nclob", "long varchar=nclob", "long vargraphic=nclob"};
// In PostgreSQL bit is a string of bits, so it maps to raw, and boolean is the type that maps to
// the common bit.
const char* const kPostgres[] = {
    "smallint=int", "integer=int", "bigint=bigint", "serial=int", "bigserial=bigint", "decimal=decimal",
    "numeric=numeric", "real=real", "double=double", "char=nchar", "varchar=nvarchar", "character varying=nvarchar",
    "interval=varchar", "date=date", "time=time", "timestamp=timestamp", "timestamp without time zone=timestamp",
    "timestamp with time zone=timestamp", "boolean=bit", "bit=raw", "bit varying=raw", "xml=xml", "text=clob",
    "bytea=blob", "cidr=varchar", "inet=varchar", "macaddr=varchar"};
// SQLite and DBF share one table; "float " and "decimal " end in a blank.
const char* const kSqlite[] = {"integer=bigint", "int=bigint", "tinyint=int", "numeric=numeric", "real=real",
                               "float =float", "decimal =decimal", "nvarchar=nvarchar", "nchar=nchar",
                               "varchar=varchar", "char=char", "date=date", "datetime=datetime", "text=clob",
                               "ntext=nclob", "clob=clob", "blob=blob", "boolean=bit", "bit=bit"};

// One common type with its native name in each kind. The positions are Access, SQL Server, Oracle,
// MySQL, DB2, PostgreSQL, SQLite and DBF, and have to agree with the order of FToCommon.
struct TCommonRow {
  const char* Common;
  const char* Types[8];
};

// A common name used in the tables above needs a row here, or ConvertType treats it as "other" and
// the column becomes a text column. A new kind needs a new entry in each row.
const TCommonRow kFromCommon[] = {
    {"char", {"varchar", "char", "char", "char", "character", "char", "char", "char"}},
    {"nchar", {"varchar", "nchar", "nchar", "char", "character", "char", "nchar", "char"}},
    {"varchar", {"varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar", "varchar"}},
    {"nvarchar", {"varchar", "nvarchar", "nvarchar2", "nvarchar", "vargraphic", "varchar", "nvarchar", "varchar"}},
    {"blob", {"longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"}},
    {"clob", {"longchar", "varchar(MAX)", "clob", "longtext", "clob", "text", "clob", "varchar"}},
    {"nclob", {"longchar", "nvarchar(MAX)", "nclob", "longtext", "dbclob", "text", "ntext", "varchar"}},
    {"raw", {"binary", "binary", "raw", "binary", "blob", "bytea", "bit varying", "blob"}},
    {"bigint", {"numeric", "bigint", "number", "bigint", "bigint", "bigint", "integer", "integer"}},
    {"int", {"integer", "int", "number", "int", "integer", "bigint", "integer", "integer"}},
    {"bit", {"bit", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"}},
    {"xml", {"longchar", "xml", "nclob", "longtext", "clob", "xml", "xml", "varchar"}},
    {"date", {"date", "datetime", "date", "date", "date", "date", "date", "date"}},
    {"time", {"time", "datetime", "date", "time", "time", "time", "datetime", "datetime"}},
    {"datetime", {"datetime", "datetime", "date", "datetime", "timestamp", "timestamp", "datetime", "datetime"}},
    {"timestamp", {"timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "datetime", "datetime"}},
    {"real", {"real", "real", "number", "real", "real", "real", "real", "double"}},
    {"double", {"double", "real", "number", "double", "double", "decimal", "real", "double"}},
    {"decimal", {"numeric", "decimal", "number", "decimal", "decimal", "decimal", "numeric", "numeric"}},
    {"float", {"numeric", "float", "number", "float", "real", "real", "real", "float"}},
    {"numeric", {"numeric", "numeric", "number", "numeric", "decimal", "numeric", "numeric", "numeric"}},
    {"money", {"currency", "money", "number", "decimal", "decimal", "decimal", "numeric", "currency"}},
    {"other", {"varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar", "varchar"}},
};

// N is deduced from the array, so a table can grow without a count to keep in step.
template <size_t N>
TStringList ListOf(const char* const (&entries)[N]) {
  TStringList l;
  for (const char* e : entries) l.Add(e);
  return l;
}

// The integer between "(" and ")", 0 when it is none.
int64_t LengthOf(const std::string& type) { return StrToInt64Def(Trim(TextBetween(type, "(", ")")), 0); }

}  // namespace

TDBFieldTypeMap::TDBFieldTypeMap() {
  // The same index from TypeMapKindIndex selects from this array and from FFromCommon, so a list
  // moved here must move in TCommonRow as well.
  FToCommon = {ListOf(kAccess), ListOf(kSqlServer), ListOf(kOracle), ListOf(kMysql),
               ListOf(kDb2),    ListOf(kPostgres),  ListOf(kSqlite), ListOf(kSqlite)};
  // Each row is spread over the eight lists: the money row adds "money=currency" to list 0 and
  // "money=money" to list 1.
  for (const TCommonRow& row : kFromCommon)
    for (int k = 0; k < 8; ++k) FFromCommon[k].Add(std::string(row.Common) + "=" + row.Types[k]);
}

TDBFieldTypeMap::~TDBFieldTypeMap() = default;

// The name, the kind and the table serve different ends: ConvertTypes compares the names, the
// special cases in ConvertType test the kind, and the lookup uses the table.
void TDBFieldTypeMap::SetSourceDBType(const std::string& dbTypeName) {
  FSourceName = dbTypeName;
  FSourceKind = DBKindOf(dbTypeName);
  const int k = TypeMapKindIndex(dbTypeName);
  if (k >= 0) FSource = &FToCommon[k];
}

void TDBFieldTypeMap::SetTargetDBType(const std::string& dbTypeName) {
  FTargetName = dbTypeName;
  FTargetKind = DBKindOf(dbTypeName);
  const int k = TypeMapKindIndex(dbTypeName);
  if (k >= 0) FTarget = &FFromCommon[k];
  // Kept for the last step of ConvertTypes, where the dialect adjusts the finished list.
  FTargetHelper = TDBObjectFactory::CreateDBHelper(dbTypeName);
}

// "Decimal(10,2)" gives "decimal", while "varchar(MAX)" stays whole as "varchar(max)". A blank
// before the bracket is kept: "decimal (10,2)" gives "decimal ", which is the key in the SQLite
// table.
std::string TDBFieldTypeMap::GetBaseTypeName(std::string_view type) {
  std::string b = LowerCase(Trim(type));
  if (b.find('(') != std::string::npos && b.find("(max)") == std::string::npos) b = b.substr(0, b.find('('));
  return b;
}

std::string TDBFieldTypeMap::ConvertType(const std::string& t) {
  // Without both tables there is nothing to look up, and the result is empty.
  if (!FSource || !FTarget) return {};
  const std::string b = GetBaseTypeName(t);
  // The suffix after the base name: "(50)" for "varchar(50)". For a (max) type the base name
  // already covers the whole text, so nothing is left to append twice.
  std::string s = TextAfter(t, b);
  std::string k;
  const int at = FSource->IndexOfName(b);
  if (at < 0) {
    // An unlisted type still gives a usable column: "geometry" from PostgreSQL to MySQL goes
    // through "other" to "varchar" and ends as "varchar(255)".
    k = "other";
  } else {
    k = FSource->ValueFromIndex(at);
    // These cases need the full type text, because the base name alone would lead to the wrong
    // type or an unusable suffix. Where the suffix is cleared, it has no meaning for the new type.
    if (FSourceKind == TDBKind::PostgreSQL && t == "numeric(,)") {
      k = "numeric";
      s.clear();
    } else if (FSourceKind == TDBKind::SqlServer && t == "decimal(18,0)") {
      // Eighteen digits without decimals fit into a 64-bit integer. "decimal(18,2)" does not match
      // and keeps its suffix.
      k = "bigint";
      s.clear();
    } else if (FSourceKind == TDBKind::SQLite && t.find("varchar") != std::string::npos && LengthOf(s) > 255) {
      // "varchar(300)" from SQLite becomes a clob, which is "longtext" in MySQL; a length of 255
      // stays a varchar.
      k = "clob";
      s.clear();
    } else if (FSourceKind == TDBKind::Oracle && b == "number" && (s.find(",0") != std::string::npos || s == "(,)")) {
      // A scale of 0 means whole numbers: "number(10,0)" becomes "bigint" for MySQL, while
      // "number(10,2)" becomes "decimal(10,2)".
      k = "bigint";
      s.clear();
    } else if (FSourceKind == TDBKind::Oracle && b == "timestamp") {
      // The fractional precision is dropped: "timestamp(6)" goes on as plain "timestamp".
      s.clear();
    }
  }
  std::string r = FTarget->Values(k);
  if (r.empty()) r = FTarget->Values("other");
  if (s == "(,)") s.clear();
  // A length of 0 is no usable column length, so "varchar(0)" continues as "varchar(255)".
  if (s == "(0)") s = "(255)";
  // The limits are those of the target, so they are checked only after its native name and the
  // suffix are joined.
  r = ApplyLengthRules(Trim(r + s));
  TLog::GetLogger()->Info("TDBFieldTypeMap.ConvertType: " + FSourceName + " " + t + " => " + FTargetName + " " + r);
  if (FTargetKind == TDBKind::SqlServer) {
    const int version = GetSqlServerMajorVersion();
    // The (MAX) types came with version 9, so an older server gets the large-object types that it
    // knows.
    if (version < 9) {
      const std::string u = UpperCase(r);
      if (u == "VARCHAR(MAX)") r = "TEXT";
      else if (u == "NVARCHAR(MAX)") r = "NTEXT";
      else if (u == "VARBINARY(MAX)") r = "IMAGE";
      TLog::GetLogger()->Info("For SQL Server version : " + IntToStr(version) + " => " + r);
    }
  }
  return r;
}

// Works on a type already named for the target. Missing and unreadable lengths become 255 first,
// and after that the target's own limits may replace the type with a larger one.
std::string TDBFieldTypeMap::ApplyLengthRules(const std::string& t) const {
  static const char* const kBare[] = {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"};
  for (const char* bare : kBare)
    if (t == bare) return t + "(255)";
  const bool varchar = IsVarcharWithLength(t);
  if (varchar) {
    const std::string len = Trim(TextBetween(t, "(", ")"));
    int64_t n = 0;
    // "varchar(10,2)" has no whole number between its brackets and becomes "varchar(255)";
    // "varchar(MAX)" passes.
    if (!TryStrToInt64(len, n) && !SameText(len, "MAX")) return TextBefore(t, "(") + "(255)";
  }
  // MAX is no number and gives 0, as do types other than varchar, so neither exceeds a limit
  // below.
  const int64_t n = varchar ? LengthOf(t) : 0;
  if (FTargetKind == TDBKind::Access) {
    // Precision and scale are dropped for Access: "numeric(10,2)" becomes "numeric".
    if (t.find("numeric") != std::string::npos) return "numeric";
    if (varchar && n > 255) return "longchar";
  } else if (FTargetKind == TDBKind::DB2) {
    if (varchar && n > 4000) return "clob";
  } else if (FTargetKind == TDBKind::SqlServer) {
    // "varchar(5000)" becomes "varchar(MAX)", and a length of exactly 4000 stays.
    if (varchar && n > 4000) return GetBaseTypeName(t) + "(MAX)";
  } else if (FTargetKind == TDBKind::MySQL) {
    // utf8mb4: 4 bytes per character within a row's 65,535 bytes.
    if (varchar && n > 16383) return "text";
  } else if (FTargetKind == TDBKind::Oracle) {
    // National text keeps its character set: "nvarchar2(3000)" becomes "nclob" and
    // "varchar2(3000)" becomes "clob".
    if (varchar && n > 2000) return t.find("nvarchar2") != std::string::npos ? "nclob" : "clob";
  } else if (FTargetKind == TDBKind::PostgreSQL) {
    // PostgreSQL's bytea takes no length. SQL Server's "binary(16)" arrives here as "bytea(16)"
    // and leaves as "bytea".
    if (t.find("bytea") != std::string::npos) return "bytea";
  }
  return t;
}

int TDBFieldTypeMap::GetSqlServerMajorVersion() const {
  // Without a target connection a version that knows the (MAX) types is assumed. With one, it has
  // to be open already, since nothing here connects it.
  if (!FTargetConnection) return 12;
  if (!FTargetConnection->Connected()) throw Exception("Connection is not open.");
  // From "Microsoft SQL Server 10.50" this leaves "10.50", and the part before the first dot gives
  // 10. A text without a dot is used whole, and one that is no number throws.
  const std::string text = Trim(TextAfter(FTargetConnection->ServerVersion(), "Microsoft SQL Server"));
  const std::string major = text.find('.') == std::string::npos ? text : TextBefore(text, ".");
  int64_t v = 0;
  if (!TryStrToInt64(Trim(major), v)) throw Exception("'" + major + "' is not a valid integer value");
  return static_cast<int>(v);
}

// The types already belong to the target's kind, so only spellings that it would not accept in a
// new table are changed, in place.
void TDBFieldTypeMap::FixSameKindTypes(TStringList& list) const {
  for (int i = 0; i < list.Count(); ++i) {
    std::string t = list.ValueFromIndex(i);
    if (FTargetKind == TDBKind::MySQL) {
      if (t.find("enum") != std::string::npos) t = StringReplace(t, "enum", "varchar", true);
    } else if (FTargetKind == TDBKind::SqlServer) {
      if (GetSqlServerMajorVersion() < 9) {
        const std::string u = UpperCase(t);
        if (u == "VARCHAR(MAX)") t = "TEXT";
        else if (u == "NVARCHAR(MAX)") t = "NTEXT";
        else if (u == "VARBINARY(MAX)") t = "IMAGE";
      }
    } else if (FTargetKind == TDBKind::Oracle) {
      if (t == "number(,)") t = "number";
    } else if (FTargetKind == TDBKind::PostgreSQL) {
      // The catalogue reading gives "numeric(,)" for a column without precision and scale. Empty
      // brackets are not valid SQL, so they are removed here or filled with 255.
      if (t == "numeric(,)") t = "numeric";
      else if (t == "character varying()") t = "character varying(255)";
      else if (t == "character") t = "character(255)";
    }
    // An empty value would remove the pair; keep the column.
    list[i] = list.Names(i) + "=" + t;
  }
}

TStringList TDBFieldTypeMap::ConvertTypes(const TStringList& columnTypes) {
  TStringList out;
  // The names are compared as text, so two spellings of one kind go through the full mapping.
  if (FSourceName == FTargetName) {
    out = columnTypes;
    FixSameKindTypes(out);
    return out;
  }
  // Adds one pair per column in the original order, even when a converted type is empty.
  for (int i = 0; i < columnTypes.Count(); ++i)
    out.Add(columnTypes.Names(i) + "=" + ConvertType(columnTypes.ValueFromIndex(i)));
  // Runs on the complete list after the conversion; the same-name path above returns without it.
  if (FTargetHelper) FTargetHelper->AdjustCreateTableTypes(out);
  return out;
}
