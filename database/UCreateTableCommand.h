// Runs the create-table dialog for a new table: hands it the creator, the
// dictionary, the proposed name and the proposed columns, and tells whether
// it created the table.
#pragma once

#include <memory>
#include <string>

#include "UCreateTableDialogHook.h"
#include "UStringList.h"
#include "UTableInfo.h"

class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;

class TCreateTableCommand {
public:
  // Makes the dialog (TCreateTableDialogHook::Create).
  TCreateTableCommand();
  ~TCreateTableCommand();
  TCreateTableCommand(const TCreateTableCommand&) = delete;
  TCreateTableCommand& operator=(const TCreateTableCommand&) = delete;

  // Keeps the creator (not owned) and hands it to the dialog.
  void SetTableCreator(TTableCreator* creator);
  void SetDictionary(TDBDictionary* dictionary) { FDictionary = dictionary; }
  void SetHelper(TTableCreateHelper* helper) { FHelper = helper; }

  // The dialog with the helper's target schema (when set; else the
  // dictionary's default), default table name and column types; true when
  // it created the table.
  bool Run();
  // The same for a complete table definition.
  bool RunWithTableInfo(const TTableInfo& info);
  // The dialog's table name.
  std::string GetResultText() const;
  // The dialog's schema: where the table was created.
  std::string GetResultSchema() const;

  TCreateTableDialogHook& Dialog() const { return *FDialog; }

private:
  TStringList FColumnList;
  TTableCreateHelper* FHelper = nullptr;
  TTableCreator* FCreator = nullptr;
  std::unique_ptr<TCreateTableDialogHook> FDialog;
  TDBDictionary* FDictionary = nullptr;
};
