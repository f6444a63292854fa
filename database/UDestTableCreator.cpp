/*
 * Builds a destination table from the current source by way of a create-table command. The
 * constructor wires the command to the destination's dictionary, a helper and a table creator for
 * the destination kind. Execute then takes one of two paths: a database table source is mapped as
 * a whole definition, while other sources supply field types through the helper. SetSource must
 * come before Execute.
 */
#include "UDestTableCreator.h"

#include "UDBObjectFactory.h"
#include "UFilterDataReader.h"
#include "USourceOptions.h"
#include "USysUtils.h"
#include "UTableInfoMapper.h"
#include "UTableSourceOptions.h"

TDestTableCreator::TDestTableCreator(TDBObjectFactory& destination)
    : FCommand(std::make_unique<TCreateTableCommand>()), FHelper(std::make_unique<TTableCreateHelper>()) {
  FCommand->SetDictionary(destination.GetDictionary());
  FCommand->SetHelper(FHelper.get());
  FDBTypeName = destination.GetDBTypeName();
  FSqlExecutor = destination.GetSqlExecutor();
  FTableCreator = TDBObjectFactory::CreateTableCreator(FDBTypeName);
  if (!FTableCreator) throw Exception("Tables of " + FDBTypeName + " can not be created here.");
  FTableCreator->SetSqlExecutor(FSqlExecutor);
  FCommand->SetTableCreator(FTableCreator.get());
}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Execute() {
  if (!FSource) throw Exception("TDestTableCreator.Execute: no source.");
  if (auto* table = dynamic_cast<TTableSourceOptions*>(FSource)) {
    TDBObjectFactory* sourceSide = table->DBObject();
    // A source without a database object gives the mapper a null dictionary.
    TTableInfoMapper mapper(sourceSide ? sourceSide->GetDictionary() : nullptr);
    const std::unique_ptr<TTableInfo> info = mapper.Map(table->GetSourceDBTypeName(), table->GetSchema(),
                                                        table->GetTable(), FDBTypeName, TargetSchema,
                                                        table->DefaultTableName);
    // This path hands the complete definition to the command and leaves the helper's schema and
    // table name untouched.
    return FCommand->RunWithTableInfo(*info);
  }
  FHelper->TargetSchema = TargetSchema;
  FHelper->DefaultTableName = FSource->DefaultTableName;
  // A source that has not read its file yet reads its names and samples now.
  if (FSource->ColumnNames.Empty()) FSource->Refresh();
  // The structure is prepared before GetFieldTypesText is asked for the types that the helper
  // maps.
  FSource->PrepareTableStruct();
  FHelper->MapQueryFieldTypes(FSource->GetFieldTypesText(), FDBTypeName);
  return FCommand->Run();
}

// Unwraps one filter per turn until the reader is no filter; a null reader comes back as null.
TDataReader* TDestTableCreator::GetInnermostReader(TDataReader* reader) {
  while (auto* filter = dynamic_cast<TFilterDataReader*>(reader)) reader = &filter->GetInnermostReader();
  return reader;
}
