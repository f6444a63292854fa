// What the MySQL writer knows of its destination table, read once when its
// work begins; the plan of how rows are written (TWritePlan: side by side on
// several sessions or not, in order or not, whether a failed piece may be
// written again) is made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStringList;
class TUniConnection;

struct TDestTableInfo {
  std::string FullName;     // as it stands in SQL (quoted, qualified)
  std::string Engine;       // "InnoDB", "MyISAM" ... (empty when unknown)
  bool Known = false;       // the table was found
  bool Transactional = true;   // its engine can roll back (true while the
                               // table is not found: nothing is written then)
  bool Temporary = false;      // a temporary table of the logon's session
  bool AutoIncrement = false;  // it has an auto-increment column
  bool Triggers = false;       // it has triggers (or they cannot be read)
  // The catalogue showed no trigger, but the logon's user lacks the TRIGGER
  // privilege on the table, without which the server hides them (MySQL): it
  // is taken to have some (Triggers is true).
  bool TriggersHidden = false;
  bool SelfReference = false;  // a foreign key of it names the table itself
                               // (or its foreign keys cannot be read)
  bool ClusterReplicated = false;  // the server is a Galera node (wsrep_on)
  // The rows and bytes the cluster replicates in one transaction's write
  // set (wsrep_max_ws_rows, wsrep_max_ws_size; 0: no limit).
  int64_t ClusterMaxRows = 0;
  int64_t ClusterMaxBytes = 0;
  // The columns of its primary key and of each unique key, primary first.
  std::vector<std::vector<std::string>> UniqueKeys;

  // Batches may run on several sessions: a batch that ran beside another
  // can be undone and run again, and every session sees the table.
  bool SideBySide() const { return Known && Transactional && !Temporary; }
  // Batches are committed in two phases where the server can keep a
  // prepared transaction (a cluster node cannot): a batch whose commit
  // answer was lost is then decided by the server.
  // Not a temporary table: it goes with its session.
  bool TwoPhaseCommit() const { return Known && Transactional && !ClusterReplicated && !Temporary; }

  // Reads the description of the table fullName (schema and table as plain
  // names, schema empty for the current database) on connection. A table
  // that cannot be found gives Known = false (and Transactional = true:
  // the statement itself will say what is wrong).
  static TDestTableInfo Read(TUniConnection& connection, const std::string& schema, const std::string& table,
                             const std::string& fullName);

  // The numbers of the key's columns among fieldNames (names compared as
  // the server compares them, case aside); empty when one is not there.
  static std::vector<int> KeyColumns(const std::vector<std::string>& key, const TStringList& fieldNames);
  // Whether the server of that version (as the server tells it) lists in
  // its catalogue the triggers of a table to a user without the TRIGGER
  // privilege on it (MariaDB from 10.11 does, their statement withheld;
  // MySQL lists only those the user holds the privilege for).
  static bool CatalogueShowsEveryTrigger(const std::string& serverVersion);
  // Whether the logon's user holds the TRIGGER privilege on the table
  // (schema empty: the current database): globally, on the table, or on its
  // schema where every schema grant of the user that matches the schema (by
  // name or by a pattern such as `db\_%`) carries it (the server takes one
  // of them). Privileges held through a role do not count. Raises when it
  // cannot be told.
  static bool HoldsTriggerPrivilege(TUniConnection& connection, const std::string& schema, const std::string& table);
};
