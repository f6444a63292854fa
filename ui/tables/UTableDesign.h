// What the create-table dialog's grids hold, apart from the widgets: the
// table name, the column rows and the index rows as texts. It checks the
// design the way the dialog reports faults (the first one, with the page,
// row and column concerned) and fills a table definition for the creator.
#pragma once

#include <string>
#include <vector>

class TTableCreator;
class TTableInfo;

struct TTableDesign {
  struct TColumnRow {
    std::string Name, Type, Default, NotNull = "0", PrimaryKey = "0", AutoIncrement = "0";
  };
  struct TIndexRow {
    std::string Name, Columns, Kind;
  };
  // Where a fault is: the table name, a column row or an index row.
  enum class TPlace { TableName, Columns, Indexes };
  struct TFault {
    std::string Message;  // empty: the design passed
    TPlace Place = TPlace::TableName;
    int Row = 0;     // data row counted from 1; 0: the grid as a whole
    int Column = 0;  // 0 name, 1 type (columns) or columns (indexes)
    bool Failed() const { return !Message.empty(); }
  };

  std::string Schema;
  std::string TableName;
  std::vector<TColumnRow> Columns;
  std::vector<TIndexRow> Indexes;

  // The first fault, or a fault with an empty message. Repeated column and
  // index names are found without regard to letter case (the server treats
  // them so).
  TFault Check(const TTableCreator& creator) const;
  // The definition from the trimmed texts; the flags as they are, the index
  // kind "UNIQUE" or "NON_UNIQUE".
  void FillTableInfo(TTableInfo& info) const;
};
