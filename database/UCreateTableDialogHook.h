// The create-table dialog as the table creation commands see it. The
// interface installs a maker of its real dialog; without one (command-line
// runs, no display) the dialog has no window and answers "cancel". A test
// installs a maker of its own to answer it.
//
// The base class keeps what the commands hand over: the creator, the
// dictionary, the proposed schema, table name and columns, and offers what
// the dialog's OK does with them (CreateProposedTable).
#pragma once

#include <memory>
#include <string>

#include "UStringList.h"
#include "UTableInfo.h"

class TDBDictionary;
class TTableCreator;

class TCreateTableDialogHook {
public:
  virtual ~TCreateTableDialogHook();

  // A dialog from the installed maker (AppSlots().CreateTableDialogMaker),
  // or the window-less default.
  static std::unique_ptr<TCreateTableDialogHook> Create();

  virtual void SetTableCreator(TTableCreator* creator) { FCreator = creator; }
  // The schema becomes the dictionary's default schema when it has schemas.
  virtual void SetDictionary(TDBDictionary* dictionary);
  virtual void SetSchema(const std::string& schema) { FProposal.Schema = schema; }
  // The schema the table goes to (empty for a kind without schemas).
  virtual std::string GetSchema() const { return FProposal.Schema; }
  // The creator's cleaned form of the name.
  virtual void SetTableName(const std::string& name);
  virtual std::string GetTableName() const { return FProposal.TableName; }
  // column=type pairs (not owned; read by LoadColumns).
  virtual void SetColumnList(const TStringList* columns) { FColumnList = columns; }
  // The proposal's columns from the column list, named by the creator's
  // MakeFieldNames; an empty type becomes the creator's default type.
  virtual void LoadColumns();
  // The proposal becomes a copy of the definition, its column names
  // cleaned as by LoadColumns.
  virtual void LoadTableStruct(const TTableInfo& info);
  // Shows the dialog modally; true when it created the table. The base has
  // no window: nothing is created.
  virtual bool ShowModal() { return false; }

  // What OK does with the proposal: the creator builds it, the script runs.
  // True when it ran; errors of the database leave as exceptions.
  bool CreateProposedTable();

  TTableCreator* Creator() const { return FCreator; }
  TDBDictionary* Dictionary() const { return FDictionary; }
  // The table as proposed (schema, name, columns, flags, indexes); a hook
  // may edit it before CreateProposedTable.
  TTableInfo& Proposal() { return FProposal; }
  // The script of the last CreateProposedTable.
  const std::string& LastSql() const { return FLastSql; }

private:
  TTableCreator& CheckCreator() const;

  TTableCreator* FCreator = nullptr;
  TDBDictionary* FDictionary = nullptr;
  const TStringList* FColumnList = nullptr;
  TTableInfo FProposal;
  std::string FLastSql;
};
