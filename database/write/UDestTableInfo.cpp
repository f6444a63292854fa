#include "UDestTableInfo.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "UDBKind.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniProvider.h"
#include "UUniQuery.h"


namespace {

// MySQL's error numbers for a statement refused for want of a privilege.
constexpr int kDatabaseAccessDenied = 1044;
constexpr int kTableAccessDenied = 1142;
constexpr int kColumnAccessDenied = 1143;

bool Refused(const std::exception& e) {
  const auto* u = dynamic_cast<const EUniError*>(&e);
  return u && (u->ErrorCode() == kTableAccessDenied || u->ErrorCode() == kColumnAccessDenied ||
               u->ErrorCode() == kDatabaseAccessDenied);
}

// The condition that a catalogue row names the schema :s and the table :t
// in those columns. The catalogue compares names without regard to case;
// where lower_case_table_names is 0 the server tells `t` from `T`, and so
// does this (the plain equality stays, for the catalogue to look the table
// up by name rather than open every table).
std::string ThisTable(const std::string& schemaColumn, const std::string& tableColumn) {
  return schemaColumn + " = :s and " + tableColumn + " = :t and (@@lower_case_table_names <> 0 or (cast(" +
         schemaColumn + " as binary) = cast(:s as binary) and cast(" + tableColumn +
         " as binary) = cast(:t as binary)))";
}

// Whether a column's EXTRA, as the catalogue or SHOW COLUMNS gives it, says
// the server fills or computes its value: "auto_increment", "VIRTUAL
// GENERATED", "STORED GENERATED" (before MariaDB 10.2 "VIRTUAL",
// "PERSISTENT"; MySQL's "DEFAULT_GENERATED" is a default expression, which
// a value given overrides).
bool ServerFills(const std::string& extra) {
  const std::string e = UpperCase(extra);
  for (const char* word : {"AUTO_INCREMENT", "VIRTUAL", "STORED GENERATED", "PERSISTENT"})
    if (e.find(word) != std::string::npos) return true;
  return false;
}

// Whether a column's default, as the catalogue or SHOW COLUMNS gives it,
// takes a value from a sequence ("nextval(`db`.`s`)"; "NEXT VALUE FOR s" as
// written), or sets one.
bool ReadsSequence(const std::string& defaultValue) {
  const std::string d = UpperCase(defaultValue);
  for (const char* word : {"NEXTVAL(", "NEXT VALUE FOR", "SETVAL("})
    if (d.find(word) != std::string::npos) return true;
  return false;
}

// One column of a unique key: the key's name, the column's place in it
// and its name.
struct TKeyPart {
  std::string Key;
  int64_t Seq = 0;
  std::string Column;
};

// The keys of parts: the primary key first, then the others by name, each
// with its columns in key order.
std::vector<std::vector<std::string>> KeysOf(std::vector<TKeyPart> parts) {
  std::stable_sort(parts.begin(), parts.end(), [](const TKeyPart& a, const TKeyPart& b) {
    const bool ap = a.Key == "PRIMARY", bp = b.Key == "PRIMARY";
    if (ap != bp) return ap;
    if (a.Key != b.Key) return a.Key < b.Key;
    return a.Seq < b.Seq;
  });
  std::vector<std::vector<std::string>> keys;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i == 0 || parts[i].Key != parts[i - 1].Key) keys.emplace_back();
    keys.back().push_back(parts[i].Column);
  }
  return keys;
}

// Reads the facts of one table into info, noting the facts it cannot read.
class TFactsReader {
public:
  TFactsReader(TUniConnection& connection, TDestTableInfo& info)
      : FConnection(connection), FQuery(&connection), FInfo(info) {}

  void Read(std::string schema, const std::string& table) {
    FSchema = std::move(schema);
    FTable = table;
    if (FSchema.empty() && !CurrentSchema()) return;
    FInfo.Schema = FSchema;
    FInfo.Table = FTable;
    const std::optional<TTableRow> row = ReadTable();
    const bool listedTemporary = row && row->Type == "TEMPORARY";
    if (listedTemporary)
      FInfo.Known = FInfo.Temporary = true;
    else if (!ReadTemporary(row.has_value()))
      return;
    if (FInfo.Temporary) {
      // The catalogue's rows by that name, if any, are those of a table it
      // hides; the session's own answers see it. It has no triggers, and
      // no foreign key names it.
      if (listedTemporary)
        TakeTable(*row);
      else
        Unread("its engine", "this server's catalogue lists no temporary table");
      ReadColumnsShown();
      ReadKeysShown();
    } else {
      if (row) TakeTable(*row);
      ReadColumns();
      ReadKeys();
      ReadTriggers();
      ReadReferences();
    }
    ReadTransactional();
    // A key is of use only where it is known which of its columns the
    // server fills.
    if (FColumnsUnread) FInfo.UniqueKeys.clear();
  }

private:
  // The table's row in the catalogue.
  struct TTableRow {
    std::string Type;     // "BASE TABLE", "VIEW", "TEMPORARY" (MariaDB from 11.2) ...
    std::string Engine;   // empty when the server could not tell
    bool AutoIncrement = false;
    std::string Comment;  // the server's message where it could not open the table
  };

  // The schema of an empty schema name: the session's current database;
  // false when there is none (no table can be found then).
  bool CurrentSchema() {
    try {
      FQuery.SetSQL("select database()");
      FQuery.Open();
      if (!FQuery.Eof() && !FQuery.Fields(0).IsNull()) FSchema = FQuery.Fields(0).AsString();
      FQuery.Close();
    } catch (const std::exception& e) {
      Unread("the current database", e.what());
      FInfo.Transactional = false;
    }
    return !FSchema.empty();
  }

  void OpenFor(const std::string& sql) {
    FQuery.SetSQL(sql);
    if (FQuery.Params().FindParam("s")) FQuery.ParamByName("s").SetAsString(FSchema);
    if (FQuery.Params().FindParam("t")) FQuery.ParamByName("t").SetAsString(FTable);
    FQuery.Open();
  }

  void Unread(const std::string& fact, const std::string& why) {
    FInfo.FactsUnread = true;
    FInfo.FactsUnreadWhy += (FInfo.FactsUnreadWhy.empty() ? "" : "; ") + fact + ": " + why;
  }

  std::string QuotedName() const {
    return FConnection.Driver().QuoteIdentifier(FSchema) + "." + FConnection.Driver().QuoteIdentifier(FTable);
  }

  // The table's row in the catalogue, a temporary one first where the
  // server lists them; none when it lists none or cannot be asked.
  std::optional<TTableRow> ReadTable() {
    try {
      OpenFor("select TABLE_TYPE, ENGINE, AUTO_INCREMENT is not null, TABLE_COMMENT from information_schema.TABLES "
              "where " + ThisTable("TABLE_SCHEMA", "TABLE_NAME") + " order by TABLE_TYPE = 'TEMPORARY' desc");
      std::optional<TTableRow> row;
      if (!FQuery.Eof())
        row = TTableRow{FQuery.Fields(0).AsString(),
                        FQuery.Fields(1).IsNull() ? std::string() : FQuery.Fields(1).AsString(),
                        FQuery.Fields(2).AsString() == "1", FQuery.Fields(3).AsString()};
      FQuery.Close();
      return row;
    } catch (const std::exception& e) {
      FTableUnread = true;
      Unread("the table", e.what());
      return std::nullopt;
    }
  }

  void TakeTable(const TTableRow& row) {
    FInfo.Engine = row.Engine;
    FInfo.AutoIncrement = row.AutoIncrement;
    if (row.Type == "VIEW")
      Unread("the tables it writes into",
             "it is a view, and the catalogue does not say which tables a view writes into");
    else if (row.Engine.empty())
      Unread("its engine", row.Comment);
  }

  // Whether the session's table by that name is a temporary one (the
  // catalogue listed none): told by the first words of the server's own
  // SHOW CREATE TABLE. A session's temporary table needs no privilege:
  // where the statement is refused the name is a base table's (or a
  // view's). False when the table is found nowhere.
  bool ReadTemporary(bool listed) {
    FInfo.Known = listed;
    try {
      FQuery.SetSQL("show create table " + QuotedName());
      FQuery.Open();
      if (!FQuery.Eof() && FQuery.FieldCount() > 1) {
        FInfo.Temporary = StartsText("CREATE TEMPORARY TABLE", FQuery.Fields(1).AsString());
        if (!listed && !FInfo.Temporary && !FTableUnread) Unread("the table", "the catalogue does not list it");
        FInfo.Known = true;
      }
      FQuery.Close();
    } catch (const std::exception& e) {
      if (listed && !Refused(e)) Unread("whether it is a temporary table of the session", e.what());
    }
    if (!FInfo.Known && FInfo.FactsUnread) FInfo.Transactional = false;  // it may be there all the same
    return FInfo.Known;
  }

  void ReadColumns() {
    try {
      OpenFor("select COLUMN_NAME, EXTRA, COLUMN_DEFAULT from information_schema.COLUMNS where " +
              ThisTable("TABLE_SCHEMA", "TABLE_NAME") + " order by ORDINAL_POSITION");
      TakeColumns("COLUMN_NAME", "EXTRA", "COLUMN_DEFAULT");
    } catch (const std::exception& e) {
      ColumnsUnread(e);
    }
  }

  void ReadColumnsShown() {
    try {
      FQuery.SetSQL("show columns from " + QuotedName());
      FQuery.Open();
      TakeColumns("Field", "Extra", "Default");
    } catch (const std::exception& e) {
      ColumnsUnread(e);
    }
  }

  void TakeColumns(const char* name, const char* extra, const char* defaultValue) {
    while (!FQuery.Eof()) {
      const std::string column = FQuery.FieldByName(name).AsString();
      if (ServerFills(FQuery.FieldByName(extra).AsString())) {
        FInfo.ServerFilledColumns.push_back(column);
        if (UpperCase(FQuery.FieldByName(extra).AsString()).find("AUTO_INCREMENT") != std::string::npos)
          FInfo.AutoIncrement = true;
      }
      if (!FQuery.FieldByName(defaultValue).IsNull() && ReadsSequence(FQuery.FieldByName(defaultValue).AsString()))
        FInfo.SequenceDefaultColumns.push_back(column);
      FQuery.Next();
    }
    FQuery.Close();
  }

  void ColumnsUnread(const std::exception& e) {
    FInfo.ServerFilledColumns.clear();
    FInfo.SequenceDefaultColumns.clear();
    FInfo.AutoIncrement = true;  // unknown: keep the rows in order
    FColumnsUnread = true;
    Unread("its columns", e.what());
  }

  void ReadKeys() {
    try {
      OpenFor("select INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME from information_schema.STATISTICS where " +
              ThisTable("TABLE_SCHEMA", "TABLE_NAME") + " and NON_UNIQUE = 0");
      TakeKeys("INDEX_NAME", "SEQ_IN_INDEX", "COLUMN_NAME");
    } catch (const std::exception& e) {
      KeysUnread(e);
    }
  }

  void ReadKeysShown() {
    try {
      FQuery.SetSQL("show index from " + QuotedName());
      FQuery.Open();
      std::vector<TKeyPart> parts;
      while (!FQuery.Eof()) {
        if (FQuery.FieldByName("Non_unique").AsString() == "0")
          parts.push_back({FQuery.FieldByName("Key_name").AsString(),
                           StrToInt64Def(FQuery.FieldByName("Seq_in_index").AsString(), 0),
                           FQuery.FieldByName("Column_name").AsString()});
        FQuery.Next();
      }
      FQuery.Close();
      FInfo.UniqueKeys = KeysOf(std::move(parts));
    } catch (const std::exception& e) {
      KeysUnread(e);
    }
  }

  void TakeKeys(const char* key, const char* seq, const char* column) {
    std::vector<TKeyPart> parts;
    std::vector<std::string> withoutColumn;  // keys over an expression: of no use
    while (!FQuery.Eof()) {
      if (FQuery.FieldByName(column).IsNull())
        withoutColumn.push_back(FQuery.FieldByName(key).AsString());
      else
        parts.push_back({FQuery.FieldByName(key).AsString(), StrToInt64Def(FQuery.FieldByName(seq).AsString(), 0),
                         FQuery.FieldByName(column).AsString()});
      FQuery.Next();
    }
    FQuery.Close();
    std::erase_if(parts, [&](const TKeyPart& p) {
      return std::find(withoutColumn.begin(), withoutColumn.end(), p.Key) != withoutColumn.end();
    });
    FInfo.UniqueKeys = KeysOf(std::move(parts));
  }

  void KeysUnread(const std::exception& e) {
    FInfo.UniqueKeys.clear();
    Unread("its keys", e.what());
  }

  // Where the catalogue shows none and the user lacks the privilege without
  // which the server hides them, the table is taken to have some.
  void ReadTriggers() {
    try {
      OpenFor("select count(*) from information_schema.TRIGGERS where " +
              ThisTable("EVENT_OBJECT_SCHEMA", "EVENT_OBJECT_TABLE"));
      FInfo.Triggers = !FQuery.Eof() && FQuery.Fields(0).AsString() != "0";
      FQuery.Close();
      if (!FInfo.Triggers && !TDestTableInfo::CatalogueShowsEveryTrigger(FConnection.ServerVersion()) &&
          !TDestTableInfo::HoldsTriggerPrivilege(FConnection, FSchema, FTable))
        FInfo.Triggers = FInfo.TriggersHidden = true;
    } catch (const std::exception& e) {
      FInfo.Triggers = true;  // unknown: written as if it had some
      Unread("its triggers", e.what());
    }
  }

  // The foreign keys that name the table, its own among them. The
  // catalogue finds them only by going through every table it shows.
  void ReadReferences() {
    try {
      OpenFor("select CONSTRAINT_SCHEMA, TABLE_NAME, DELETE_RULE, UPDATE_RULE, " +
              ThisTable("CONSTRAINT_SCHEMA", "TABLE_NAME") +
              " from information_schema.REFERENTIAL_CONSTRAINTS where " +
              ThisTable("UNIQUE_CONSTRAINT_SCHEMA", "REFERENCED_TABLE_NAME") +
              " order by CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME");
      while (!FQuery.Eof()) {
        const TUniDriverConnection& d = FConnection.Driver();
        const bool self = FQuery.Fields(4).AsString() == "1";
        FInfo.ReferencedBy.push_back({d.QuoteIdentifier(FQuery.Fields(0).AsString()) + "." +
                                          d.QuoteIdentifier(FQuery.Fields(1).AsString()),
                                      self, FQuery.Fields(2).AsString(), FQuery.Fields(3).AsString()});
        if (self) FInfo.SelfReference = true;
        FQuery.Next();
      }
      FQuery.Close();
    } catch (const std::exception& e) {
      FInfo.ReferencedBy.clear();
      FInfo.ReferencesUnread = true;
      FInfo.SelfReference = true;  // unknown: written as if it had one
      Unread("the foreign keys that name it", e.what());
    }
  }

  // Only an engine that says it can roll back is taken for one (a view has
  // no engine; an engine that cannot be read is none).
  void ReadTransactional() {
    FInfo.Transactional = false;
    if (FInfo.Engine.empty()) return;
    try {
      FQuery.SetSQL("select TRANSACTIONS from information_schema.ENGINES where ENGINE = :e");
      FQuery.ParamByName("e").SetAsString(FInfo.Engine);
      FQuery.Open();
      FInfo.Transactional = !FQuery.Eof() && SameText(FQuery.Fields(0).AsString(), "YES");
      FQuery.Close();
    } catch (const std::exception& e) {
      Unread("whether its engine can undo", e.what());
    }
  }

  TUniConnection& FConnection;
  TUniQuery FQuery;
  TDestTableInfo& FInfo;
  std::string FSchema;
  std::string FTable;
  bool FTableUnread = false;  // the catalogue could not be asked for the table
  bool FColumnsUnread = false;
};

}  // namespace

TDestTableInfo TDestTableInfo::Read(TUniConnection& connection, const std::string& schema, const std::string& table,
                                    const std::string& fullName) {
  TDestTableInfo info;
  info.FullName = fullName;
  if (connection.ProviderKind() != TDBKind::MySQL) return info;
  TFactsReader(connection, info).Read(schema, table);
  TUniQuery q(&connection);
  try {
    q.SetSQL("select @@global.wsrep_on");
    q.Open();
    info.ClusterReplicated = !q.Eof() && (q.Fields(0).AsString() == "1" || SameText(q.Fields(0).AsString(), "ON"));
    q.Close();
  } catch (const std::exception&) {
    info.ClusterReplicated = false;  // not a cluster's server
  }
  if (info.ClusterReplicated) {
    try {
      q.SetSQL("select @@global.wsrep_max_ws_rows, @@global.wsrep_max_ws_size");
      q.Open();
      if (!q.Eof()) {
        info.ClusterMaxRows = std::max<int64_t>(0, StrToInt64Def(q.Fields(0).AsString(), 0));
        info.ClusterMaxBytes = std::max<int64_t>(0, StrToInt64Def(q.Fields(1).AsString(), 0));
      }
      q.Close();
    } catch (const std::exception&) {
      // A server without the limits has none.
    }
  }
  return info;
}

bool TDestTableInfo::CatalogueShowsEveryTrigger(const std::string& serverVersion) {
  if (UpperCase(serverVersion).find("MARIADB") == std::string::npos) return false;
  // A MariaDB server may put the old MySQL version first ("5.5.5-10.11.6-MariaDB").
  std::string version = serverVersion;
  if (StartsText("5.5.5-", version)) version = version.substr(6);
  const size_t dot = version.find('.');
  if (dot == std::string::npos) return false;
  const int64_t major = StrToInt64Def(version.substr(0, dot), 0);
  size_t end = dot + 1;
  while (end < version.size() && version[end] >= '0' && version[end] <= '9') ++end;
  const int64_t minor = StrToInt64Def(version.substr(dot + 1, end - dot - 1), 0);
  return major > 10 || (major == 10 && minor >= 11);
}

bool TDestTableInfo::HoldsTriggerPrivilege(TUniConnection& connection, const std::string& schema,
                                           const std::string& table) {
  TUniQuery q(&connection);
  // The grantee as the privilege views write it: 'user'@'host', from
  // current_user()'s user@host (the host holds no '@').
  q.SetSQL(
      "select exists (select 1 from information_schema.USER_PRIVILEGES p where p.GRANTEE = me.g and "
      "p.PRIVILEGE_TYPE = 'TRIGGER') "
      "or exists (select 1 from information_schema.TABLE_PRIVILEGES p where p.GRANTEE = me.g and "
      "p.PRIVILEGE_TYPE = 'TRIGGER' and cast(p.TABLE_SCHEMA as binary) = me.s and cast(p.TABLE_NAME as binary) = "
      "me.t) "
      "or (select count(distinct cast(p.TABLE_SCHEMA as binary)) > 0 and count(distinct cast(p.TABLE_SCHEMA as "
      "binary)) = sum(p.PRIVILEGE_TYPE = 'TRIGGER') from information_schema.SCHEMA_PRIVILEGES p where p.GRANTEE = "
      "me.g and me.s like cast(p.TABLE_SCHEMA as binary)) "
      "from (select concat(char(39), left(u.c, char_length(u.c) - char_length(substring_index(u.c, '@', -1)) - 1), "
      "char(39), '@', char(39), substring_index(u.c, '@', -1), char(39)) as g, "
      "cast(if(@@lower_case_table_names = 0, u.s, lower(u.s)) as binary) as s, "
      "cast(if(@@lower_case_table_names = 0, u.t, lower(u.t)) as binary) as t "
      "from (select current_user() as c, coalesce(nullif(:s, ''), database()) as s, :t as t) u) me");
  q.ParamByName("s").SetAsString(schema);
  q.ParamByName("t").SetAsString(table);
  q.Open();
  const bool held = !q.Eof() && q.Fields(0).AsString() == "1";
  q.Close();
  return held;
}

std::vector<int> TDestTableInfo::KeyColumns(const std::vector<std::string>& key, const TStringList& fieldNames) {
  std::vector<int> columns;
  for (const std::string& name : key) {
    int found = -1;
    for (int i = 0; i < fieldNames.Count() && found < 0; ++i)
      if (SameText(fieldNames.Strings(i), name)) found = i;
    if (found < 0) return {};
    columns.push_back(found);
  }
  return columns;
}
