// A string grid over QTableWidget that counts cells the way the forms do:
// Cells(col, row) with row 0 the title row and, when the grid numbers its
// rows, column 0 the fixed column of row numbers; data rows count from 1.
// The column list counts only the data columns: entry c is grid column
// c + FixedCols(). Check-box columns hold "1" (ticked) and "0" (clear);
// pick-list columns edit with a drop-down list; button columns show a button
// per row and emit ButtonClicked; read-only and hidden columns as set.
#pragma once

#include <QStringList>
#include <QTableWidget>
#include <initializer_list>
#include <vector>

class TStringGrid : public QTableWidget {
  Q_OBJECT
public:
  enum class TColumnKind { Text, CheckBox, PickList, Button };

  // rowNumbers: grid column 0 is the fixed column of row numbers.
  explicit TStringGrid(QWidget* parent = nullptr, bool rowNumbers = true);

  // Grid coordinates, fixed column and title row included.
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int n);  // 0 or 1
  int ColCount() const { return columnCount() + FFixedCols; }
  void SetColCount(int n);
  int RowCount() const { return rowCount() + 1; }
  // At least 1 (the title row); new rows are empty (check cells "0").
  void SetRowCount(int n);
  // "" outside the grid. Check cells give "1" or "0"; the fixed column gives
  // the row number unless a text was set there.
  QString Cells(int col, int row) const;
  // Outside the grid: nothing. A check cell is ticked exactly by "1".
  void SetCells(int col, int row, const QString& text);
  // The current cell in grid coordinates; Row() is 0 when there is none.
  int Row() const;
  int Col() const;
  void SetRow(int row);
  // Width in pixels of grid column col; setting 0 hides the column.
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  // Empties every data row (keeps the titles and the row count).
  void Clean();
  // Whether the user may edit cells (read-only columns never).
  void SetEditing(bool on);
  // Width of text in the grid's font.
  int TextWidth(const QString& text) const;

  // The column list (entry c is grid column c + FixedCols()).
  int ColumnListCount() const { return columnCount(); }
  void SetColumnTitle(int c, const QString& title) { SetCells(c + FFixedCols, 0, title); }
  TColumnKind ColumnKind(int c) const;
  void SetColumnKind(int c, TColumnKind kind);
  bool ColumnReadOnly(int c) const;
  void SetColumnReadOnly(int c, bool readOnly);
  bool ColumnVisible(int c) const;
  void SetColumnVisible(int c, bool visible);
  QStringList ColumnPickList(int c) const;
  // Title, kind and pixel width of the first entries of the column list.
  struct TColumnSpec {
    const char* Title;
    TColumnKind Kind;
    int Width;
  };
  void SetColumns(std::initializer_list<TColumnSpec> columns);
  void SetColumnPickList(int c, const QStringList& items);

signals:
  // The user changed a data cell (also a tick), in grid coordinates.
  void CellChanged(int col, int row);
  // The button of a button cell was clicked, in grid coordinates.
  void ButtonClicked(int col, int row);

private:
  struct TColumnInfo {
    TColumnKind Kind = TColumnKind::Text;
    bool ReadOnly = false;
    bool Visible = true;
    bool ZeroWidth = false;
    QStringList PickList;
  };
  friend class TStringGridDelegate;

  const TColumnInfo* Info(int c) const;
  // The item of data cell (c, r) in table coordinates, created as its column
  // wants it.
  QTableWidgetItem* Cell(int c, int r);
  void ApplyColumn(int c);
  void ApplyItem(int c, QTableWidgetItem* item);
  void ApplyVisibility(int c);
  void HandleItemChanged(QTableWidgetItem* item);

  int FFixedCols = 1;
  QString FCorner;
  std::vector<TColumnInfo> FColumns;
  bool FSetting = false;
};
