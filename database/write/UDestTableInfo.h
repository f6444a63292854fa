// What the MySQL writer knows of its destination table, read once when its
// work begins; the plan of how rows are written (TWritePlan: side by side on
// several sessions or not, in order or not, whether a failed piece may be
// written again) is made from it.
//
// Every fact comes from the server's catalogue (information_schema: TABLES,
// ENGINES, COLUMNS, STATISTICS, TRIGGERS, REFERENTIAL_CONSTRAINTS), never
// from the text of CREATE TABLE, where a comment may say anything. Two
// things the catalogue of MariaDB 10.11 does not hold:
// - A temporary table of the logon's session (it may hide a base table of
//   the same name, whose rows the catalogue then shows): the server lists
//   temporary tables only from 11.2. Whether the session's table is one is
//   told by the first words of the server's own SHOW CREATE TABLE
//   ("CREATE TEMPORARY TABLE", before any text of the user's); its columns
//   and keys by SHOW COLUMNS and SHOW INDEX, which see it; its engine by no
//   catalogue here, so its facts count as unread.
// - The tables a view writes into.
// A fact that cannot be read (a query refused or failing, or one of those)
// sets FactsUnread, and the table is written as one with triggers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStringList;
class TUniConnection;

struct TDestTableInfo {
  std::string FullName;     // as it stands in SQL (quoted, qualified)
  std::string Schema, Table;  // as plain names (the schema: the current database where none was given)
  std::string Engine;       // "InnoDB", "MyISAM" ... (empty when unknown)
  bool Known = false;       // the table was found
  bool Transactional = true;   // its engine can roll back (true while the
                               // table is not found: nothing is written then;
                               // false where the engine cannot be read)
  bool Temporary = false;      // a temporary table of the logon's session
  bool AutoIncrement = false;  // it has an auto-increment column (or its
                               // columns cannot be read)
  // The columns whose stored value the server may fill or change on
  // insert: auto-increment and generated (virtual or stored) columns, in
  // the table's order. A user who holds privileges on some columns only is
  // shown only those (AutoIncrement still tells of a hidden auto-increment
  // column); every column of UniqueKeys is shown.
  std::vector<std::string> ServerFilledColumns;
  // The columns whose default takes a value from a sequence (NEXTVAL): an
  // insert that is undone still moves the sequence on.
  std::vector<std::string> SequenceDefaultColumns;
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
  // The columns of its primary key and of each unique key, in key order:
  // the primary key first, then the unique keys by name. A key over a
  // column the user holds no privilege on is not shown (nor could the rows
  // give it). Empty when the keys or the columns cannot be read.
  std::vector<std::vector<std::string>> UniqueKeys;
  // A foreign key that names this table: of another table, or of itself.
  struct TReference {
    std::string Table;       // the table that holds it, qualified, as it stands in SQL
    bool Self = false;       // that table is this one
    std::string DeleteRule;  // as the catalogue gives them: "CASCADE", "SET NULL",
    std::string UpdateRule;  // "RESTRICT", "NO ACTION", "SET DEFAULT"
  };
  // The foreign keys of every table that reference this one, as far as the
  // catalogue shows them to the user, ordered by table.
  std::vector<TReference> ReferencedBy;
  // The catalogue could not be asked for them (ReferencedBy is empty).
  bool ReferencesUnread = false;
  // Some fact of the plan could not be read from the catalogue; the table
  // is then written as one with triggers. FactsUnreadWhy names each such
  // fact and why ("its triggers: <the server's message>"), joined by "; ".
  bool FactsUnread = false;
  std::string FactsUnreadWhy;

  // Batches may run on several sessions: a batch that ran beside another
  // can be undone and run again, and every session sees the table.
  bool SideBySide() const { return Known && Transactional && !Temporary; }
  // Batches are committed in two phases where the server can keep a
  // prepared transaction (a cluster node cannot): a batch whose commit
  // answer was lost is then decided by the server.
  // Not a temporary table: it goes with its session.
  bool TwoPhaseCommit() const { return Known && Transactional && !ClusterReplicated && !Temporary; }

  // Reads the description of the table fullName (schema and table as plain
  // names, schema empty for the current database) on connection, as the
  // connection's session sees it. A table that cannot be found gives
  // Known = false (and Transactional = true: the statement itself will say
  // what is wrong).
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
