/*
 * Feeds one dialog with what the callers set and returns its answer. In the base dialog the table
 * name and columns pass through the creator, so SetTableCreator has to come before either run.
 */
#include "UCreateTableCommand.h"

#include "UTableCreateHelper.h"
#include "UTableCreator.h"

TCreateTableCommand::TCreateTableCommand() : FDialog(TCreateTableDialogHook::Create()) {}

TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetTableCreator(TTableCreator* creator) {
  FCreator = creator;
  FDialog->SetTableCreator(creator);
}

bool TCreateTableCommand::Run() {
  // Goes first because it may set the default schema, which the helper's target schema then
  // replaces.
  FDialog->SetDictionary(FDictionary);
  // The table goes where its caller means it to go.
  if (FHelper && !FHelper->TargetSchema.empty()) FDialog->SetSchema(FHelper->TargetSchema);
  FDialog->SetTableName(FHelper ? FHelper->DefaultTableName : std::string());
  if (FHelper && !FHelper->ColumnTypes.Empty()) FColumnList = FHelper->ColumnTypes;
  // Only a pointer is handed over, so the list is a member that outlives the modal run.
  FDialog->SetColumnList(&FColumnList);
  FDialog->LoadColumns();
  return FDialog->ShowModal();
}

bool TCreateTableCommand::RunWithTableInfo(const TTableInfo& info) {
  FDialog->LoadTableStruct(info);
  return FDialog->ShowModal();
}

std::string TCreateTableCommand::GetResultText() const { return FDialog->GetTableName(); }

std::string TCreateTableCommand::GetResultSchema() const { return FDialog->GetSchema(); }
