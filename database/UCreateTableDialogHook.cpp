/*
 * Collects one proposed table from what the commands hand over, and turns it into SQL that the
 * creator builds and runs. Table and column names pass through the creator, so loading or naming
 * without one throws. The schema and table name have to be set before LoadColumns, which carries
 * them over while it clears the rest of the proposal.
 */
#include "UCreateTableDialogHook.h"

#include "UAppSlots.h"
#include "UDBDictionary.h"
#include "USysUtils.h"
#include "UTableCreator.h"
#include "UTextUtils.h"

TCreateTableDialogHook::~TCreateTableDialogHook() = default;

std::unique_ptr<TCreateTableDialogHook> TCreateTableDialogHook::Create() {
  // A maker that returns null falls through to the base dialog as well.
  if (const auto& maker = AppSlots().CreateTableDialogMaker)
    if (auto dialog = maker()) return dialog;
  return std::make_unique<TCreateTableDialogHook>();
}

TTableCreator& TCreateTableDialogHook::CheckCreator() const {
  if (!FCreator) throw Exception("The create-table dialog has no table creator.");
  return *FCreator;
}

void TCreateTableDialogHook::SetDictionary(TDBDictionary* dictionary) {
  FDictionary = dictionary;
  if (dictionary && dictionary->Connection() && dictionary->HasSchemas())
    FProposal.Schema = dictionary->GetDefaultSchema();
}

void TCreateTableDialogHook::SetTableName(const std::string& name) {
  FProposal.TableName = CheckCreator().NormalizeTableName(name);
}

void TCreateTableDialogHook::LoadColumns() {
  TTableCreator& creator = CheckCreator();
  // Copied by value, because the reset below would empty them.
  const std::string schema = FProposal.Schema, table = FProposal.TableName;
  FProposal = TTableInfo();
  FProposal.Schema = schema;
  FProposal.TableName = table;
  if (!FColumnList) return;
  TStringList raw;
  for (int i = 0; i < FColumnList->Count(); ++i) raw.Add(FColumnList->Names(i));
  // The names are cleaned as one list and read back by position, so the result needs one name per
  // column in the same order.
  const TStringList names = creator.MakeFieldNames(raw);
  for (int i = 0; i < FColumnList->Count(); ++i) {
    const std::string& name = names[i];
    std::string type = FColumnList->ValueFromIndex(i);
    if (type.empty()) type = creator.GetDefaultColumnType();
    FProposal.FieldNames.Add(name);
    FProposal.FieldTypes.Add(name + "=" + type);
  }
}

void TCreateTableDialogHook::LoadTableStruct(const TTableInfo& info) {
  TTableCreator& creator = CheckCreator();
  FProposal = TTableInfo();
  FProposal.Schema = info.Schema;
  SetTableName(info.TableName);
  const TStringList names = creator.MakeFieldNames(info.FieldNames);
  for (int f = 0; f < info.FieldNames.Count(); ++f) {
    const std::string& original = info.FieldNames[f];
    const std::string& name = names[f];
    // The definition is keyed by the original names and the proposal by the cleaned ones, so each
    // lookup uses the old name and each entry the new one.
    std::string type = info.FieldTypes.Values(original);
    if (type.empty()) type = creator.GetDefaultColumnType();
    FProposal.FieldNames.Add(name);
    FProposal.FieldTypes.Add(name + "=" + type);
    auto copy = [&](const TStringList& from, TStringList& to) {
      const std::string v = from.Values(original);
      // A missing or empty setting adds no entry.
      if (!v.empty()) to.Add(name + "=" + v);
    };
    copy(info.DefaultValues, FProposal.DefaultValues);
    copy(info.NotNull, FProposal.NotNull);
    copy(info.PrimaryKeys, FProposal.PrimaryKeys);
    copy(info.AutoIncrement, FProposal.AutoIncrement);
  }
  // An index names its columns as the proposal now calls them.
  for (int i = 0; i < info.Indexes.Count(); ++i) {
    const std::string index = info.Indexes.Names(i);
    TStringList pieces;
    SplitText(info.Indexes.ValueFromIndex(i), ',', pieces);
    std::string columns;
    for (int k = 0; k < pieces.Count(); ++k) {
      const std::string piece = Trim(pieces[k]);
      // A column of the table takes its proposed name by position; a piece that matches no column
      // is cleaned on its own.
      const int at = info.FieldNames.IndexOf(piece);
      columns += (k ? "," : "") + (at >= 0 ? FProposal.FieldNames[at] : creator.NormalizeFieldName(piece));
    }
    FProposal.Indexes.Add(index + "=" + columns);
    FProposal.IndexKinds.Add(index + "=" + info.IndexKinds.Values(index));
  }
}

bool TCreateTableDialogHook::CreateProposedTable() {
  TTableCreator& creator = CheckCreator();
  creator.SetTableInfo(&FProposal);
  creator.Build();
  // Stored before it runs, so LastSql still gives the script when ExecuteSql throws.
  FLastSql = creator.GetSql();
  return creator.ExecuteSql(FLastSql);
}
