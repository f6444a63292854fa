// Creates a table from scratch (the object tree's command): the dialog opens
// with no name and no columns.
#pragma once

#include <string>

class TDBObjectFactory;

class TNewTableCreator {
public:
  // The database side the table is made in (not owned).
  explicit TNewTableCreator(TDBObjectFactory* database = nullptr) : FDatabase(database) {}
  void SetDatabase(TDBObjectFactory* database) { FDatabase = database; }

  // Runs the dialog; true when it created a table. A kind without a table
  // creator raises.
  bool Execute();
  // The dialog's table name when it closed.
  const std::string& GetResultText() const { return FResultText; }

private:
  TDBObjectFactory* FDatabase;
  std::string FResultText;
};
