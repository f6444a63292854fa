/*
 * Wires dictionary, helper, table creator and SQL executor from one database object into a
 * create-table command and runs it.
 */
#include "UNewTableCreator.h"

#include <memory>

#include "UCreateTableCommand.h"
#include "UDBObjectFactory.h"
#include "USysUtils.h"
#include "UTableCreateHelper.h"

bool TNewTableCreator::Execute() {
  if (!FDatabase) throw Exception("TNewTableCreator.Execute: no database.");
  auto command = std::make_unique<TCreateTableCommand>();
  auto helper = std::make_unique<TTableCreateHelper>();
  command->SetDictionary(FDatabase->GetDictionary());
  command->SetHelper(helper.get());
  auto creator = TDBObjectFactory::CreateTableCreator(FDatabase->GetDBTypeName());
  if (!creator) throw Exception("Tables of " + FDatabase->GetDBTypeName() + " can not be created here.");
  creator->SetSqlExecutor(FDatabase->GetSqlExecutor());
  command->SetTableCreator(creator.get());
  const bool created = command->Run();
  // Taken before the command is destroyed on return, and also when no table was created.
  FResultText = command->GetResultText();
  return created;
}
