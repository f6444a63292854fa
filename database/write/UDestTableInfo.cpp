#include "UDestTableInfo.h"

#include <algorithm>
#include <exception>

#include "UDBKind.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"


TDestTableInfo TDestTableInfo::Read(TUniConnection& connection, const std::string& schema, const std::string& table,
                                    const std::string& fullName) {
  TDestTableInfo info;
  info.FullName = fullName;
  if (connection.ProviderKind() != TDBKind::MySQL) return info;
  TUniQuery q(&connection);
  // The table the logon's session sees by that name: a temporary table of
  // the session stands in for a table of the same name.
  try {
    q.SetSQL("show create table " + fullName);
    q.Open();
    if (!q.Eof() && q.FieldCount() > 1) {
      const std::string create = q.Fields(1).AsString();
      info.Known = true;
      info.Temporary = StartsText("CREATE TEMPORARY", create);
      const size_t at = UpperCase(create).rfind("ENGINE=");
      if (at != std::string::npos) {
        size_t end = at + 7;
        while (end < create.size() && create[end] != ' ' && create[end] != '\n') ++end;
        info.Engine = create.substr(at + 7, end - at - 7);
      }
    }
    q.Close();
  } catch (const std::exception&) {
    return info;
  }
  if (!info.Known) return info;
  // Only an engine that says it can roll back is taken for one (a view,
  // whose text names no engine, is not).
  try {
    q.SetSQL("select TRANSACTIONS from information_schema.ENGINES where ENGINE = :e");
    q.ParamByName("e").SetAsString(info.Engine);
    q.Open();
    info.Transactional = !q.Eof() && SameText(q.Fields(0).AsString(), "YES");
    q.Close();
  } catch (const std::exception&) {
    info.Transactional = SameText(info.Engine, "InnoDB");
  }
  try {
    q.SetSQL("show columns from " + fullName + " where extra like '%auto_increment%'");
    q.Open();
    info.AutoIncrement = !q.Eof();
    q.Close();
  } catch (const std::exception&) {
    info.AutoIncrement = true;  // unknown: keep the rows in order
  }
  try {
    q.SetSQL("show index from " + fullName);
    q.Open();
    std::vector<std::string> names;
    while (!q.Eof()) {
      // Non_unique, Key_name, Seq_in_index, Column_name
      if (q.FieldByName("Non_unique").AsString() == "0") {
        const std::string key = q.FieldByName("Key_name").AsString();
        size_t k = 0;
        while (k < names.size() && names[k] != key) ++k;
        if (k == names.size()) {
          names.push_back(key);
          info.UniqueKeys.emplace_back();
        }
        info.UniqueKeys[k].push_back(q.FieldByName("Column_name").AsString());
      }
      q.Next();
    }
    q.Close();
  } catch (const std::exception&) {
    info.UniqueKeys.clear();
  }
  // A temporary table has no triggers (those of a table of the same name
  // that it hides do not fire for its rows). Where the catalogue shows none
  // and the user lacks the privilege without which the server hides them,
  // the table is taken to have some.
  if (!info.Temporary) {
    try {
      q.SetSQL(
          "select count(*) from information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA = coalesce(nullif(:s, ''), "
          "database()) and EVENT_OBJECT_TABLE = :t");
      q.ParamByName("s").SetAsString(schema);
      q.ParamByName("t").SetAsString(table);
      q.Open();
      info.Triggers = !q.Eof() && q.Fields(0).AsString() != "0";
      q.Close();
      if (!info.Triggers && !CatalogueShowsEveryTrigger(connection.ServerVersion()) &&
          !HoldsTriggerPrivilege(connection, schema, table))
        info.Triggers = info.TriggersHidden = true;
    } catch (const std::exception&) {
      info.Triggers = true;  // unknown: written as if it had some
    }
  }
  try {
    q.SetSQL(
        "select count(*) from information_schema.REFERENTIAL_CONSTRAINTS where CONSTRAINT_SCHEMA = "
        "coalesce(nullif(:s, ''), database()) and TABLE_NAME = :t and REFERENCED_TABLE_NAME = :t and "
        "UNIQUE_CONSTRAINT_SCHEMA = CONSTRAINT_SCHEMA");
    q.ParamByName("s").SetAsString(schema);
    q.ParamByName("t").SetAsString(table);
    q.Open();
    info.SelfReference = !q.Eof() && q.Fields(0).AsString() != "0";
    q.Close();
  } catch (const std::exception&) {
    info.SelfReference = true;  // unknown: written as if it had one
  }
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
