// Creates the destination table of the current source: the source's
// detected field types become column types of the destination kind, and the
// create-table dialog proposes them under the source's default table name.
#pragma once

#include <memory>
#include <string>

#include "UCreateTableCommand.h"
#include "UTableCreateHelper.h"
#include "UTableCreator.h"

class TDataReader;
class TDBObjectFactory;
class TSourceOptions;
class TSqlExecutor;

class TDestTableCreator {
public:
  // The destination side (not owned): its kind, dictionary and SQL
  // executor. A kind without a table creator raises.
  explicit TDestTableCreator(TDBObjectFactory& destination);
  ~TDestTableCreator();
  TDestTableCreator(const TDestTableCreator&) = delete;
  TDestTableCreator& operator=(const TDestTableCreator&) = delete;

  // Where the new table goes; the wizard's chosen schema.
  std::string TargetSchema;

  // The source options of the current item (not owned).
  void SetSource(TSourceOptions* source) { FSource = source; }
  // For a text source: prepares the source's structure (detecting its field
  // types from the sample) and proposes its columns under the source's
  // default table name. For a database table source: the source table's
  // whole definition (types, defaults, keys, indexes), read through the
  // source side's dictionary, converted for the destination kind and
  // renamed to the target schema and the default table name. Then runs the
  // dialog; true when the table was created.
  bool Execute();
  // The dialog's table name.
  std::string GetResultText() const { return FCommand->GetResultText(); }
  // The schema the dialog created the table in (the user may choose
  // another than TargetSchema).
  std::string GetResultSchema() const { return FCommand->GetResultSchema(); }

  // The first reader inside a stack of filtering readers.
  static TDataReader* GetInnermostReader(TDataReader* reader);

  TCreateTableCommand& Command() const { return *FCommand; }
  TTableCreateHelper& Helper() const { return *FHelper; }
  TTableCreator& TableCreator() const { return *FTableCreator; }

private:
  std::string FDBTypeName;
  TSourceOptions* FSource = nullptr;
  std::unique_ptr<TCreateTableCommand> FCommand;
  TSqlExecutor* FSqlExecutor = nullptr;
  std::unique_ptr<TTableCreator> FTableCreator;
  std::unique_ptr<TTableCreateHelper> FHelper;
};
