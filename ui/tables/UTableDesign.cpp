/*
 * Checks a create-table design held as plain texts and copies it into a table definition. Check
 * goes through the table name, the columns and then the indexes, and returns at the first fault
 * with the cell to show; the creator supplies the naming rules and the LOB types. FillTableInfo
 * checks nothing itself, so empty or repeated names go into the lists unless Check has passed
 * first.
 */
#include "UTableDesign.h"

#include "USysUtils.h"
#include "UTableCreator.h"
#include "UTableInfo.h"

namespace {
TTableDesign::TFault Fault(std::string message, TTableDesign::TPlace place, int row = 0, int column = 0) {
  return {std::move(message), place, row, column};
}

// The first earlier row (from 1) whose name equals the name, ignoring case; 0
// when none.
template <class R>
int EarlierRow(const std::vector<R>& rows, size_t r, const std::string& name) {
  // Only rows before r are searched, so the fault falls on the later of two equal names: with id,
  // qty, ID, index 2 matches q = 0 and gives row 1.
  for (size_t q = 0; q < r; ++q)
    if (SameText(Trim(rows[q].Name), name)) return static_cast<int>(q) + 1;
  return 0;
}
}  // namespace

TTableDesign::TFault TTableDesign::Check(const TTableCreator& creator) const {
  using P = TPlace;
  const std::string table = Trim(TableName);
  if (table.empty()) return Fault("Please input Table Name", P::TableName);
  // The creator's name checks answer with a message; an empty one means the name is accepted.
  if (std::string m = creator.CheckTableName(table); !m.empty()) return Fault(m, P::TableName);
  if (Columns.empty()) return Fault("No Field, Please add", P::Columns);

  for (size_t i = 0; i < Columns.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    const std::string rs = IntToStr(r);
    const std::string name = Trim(Columns[i].Name), type = Trim(Columns[i].Type);
    if (name.empty()) return Fault("Please input Field Name, Row: " + rs, P::Columns, r, 0);
    if (std::string m = creator.CheckFieldName(name); !m.empty()) return Fault(m + " Row: " + rs, P::Columns, r, 0);
    if (type.empty()) return Fault("Please select Data Type, Row: " + rs, P::Columns, r, 1);
    // A flag text that is no boolean counts as "not a key". The fault points at the type cell.
    if (creator.GetLobTypes().IndexOf(type) >= 0 && StrToBoolDef(Columns[i].PrimaryKey, false))
      return Fault("can not set primary key to data type " + type, P::Columns, r, 1);
    if (int q = EarlierRow(Columns, i, name))
      return Fault("Duplicate column name \"" + name + "\" at row " + IntToStr(q) + " and row " + rs, P::Columns, r, 0);
  }

  for (size_t i = 0; i < Indexes.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    const std::string rs = IntToStr(r);
    const std::string name = Trim(Indexes[i].Name);
    if (name.empty()) return Fault("Please input Index Name, Row: " + rs, P::Indexes, r, 0);
    if (std::string m = creator.CheckIndexName(name); !m.empty()) return Fault(m + " Row: " + rs, P::Indexes, r, 0);
    if (Trim(Indexes[i].Columns).empty()) return Fault("Please input Columns, Row: " + rs, P::Indexes, r, 1);
    if (int q = EarlierRow(Indexes, i, name))
      return Fault("Duplicate index name \"" + name + "\" at row " + IntToStr(q) + " and row " + rs, P::Indexes, r, 0);
  }
  return {};
}

void TTableDesign::FillTableInfo(TTableInfo& info) const {
  // The lists below are only appended to, so a fresh object is needed to drop the entries of an
  // earlier fill.
  info = TTableInfo();
  info.Schema = Schema;
  info.TableName = Trim(TableName);
  for (const TColumnRow& c : Columns) {
    const std::string name = Trim(c.Name);
    info.FieldNames.Add(name);
    // From here on entries have the form name=value, such as "id=int", with the trimmed name as
    // the key.
    info.FieldTypes.Add(name + "=" + Trim(c.Type));
    info.NotNull.Add(name + "=" + c.NotNull);
    info.PrimaryKeys.Add(name + "=" + c.PrimaryKey);
    info.AutoIncrement.Add(name + "=" + c.AutoIncrement);
    info.DefaultValues.Add(name + "=" + Trim(c.Default));
  }
  for (const TIndexRow& x : Indexes) {
    const std::string name = Trim(x.Name);
    info.Indexes.Add(name + "=" + Trim(x.Columns));
    // Only the exact text "UNIQUE" counts; an empty kind or "unique" becomes NON_UNIQUE.
    info.IndexKinds.Add(name + "=" + std::string(Trim(x.Kind) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE"));
  }
}
