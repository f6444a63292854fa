/*
 * Translates between the forms' grid coordinates and QTableWidget's: the title row and the
 * optional row-number column live in Qt's headers, so a grid row is the table row plus 1 and a
 * grid column the table column plus FFixedCols. FColumns holds one entry per data column and is
 * resized together with the table; changes of kind or read-only state are pushed into the items by
 * ApplyColumn. FSetting is raised while code writes cells, so that only the user's edits come out
 * as CellChanged.
 */
#include "UStringGrid.h"

#include <QHeaderView>

#include "UGuardedSlot.h"
#include "UStringGridDelegate.h"

TStringGrid::TStringGrid(QWidget* parent, bool rowNumbers) : QTableWidget(parent) {
  setItemDelegate(new TStringGridDelegate(this));
  SetFixedCols(rowNumbers ? 1 : 0);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Rows as high as a line of text with a little air, not Qt's roomy default.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  connect(this, &QTableWidget::itemChanged, this, Guarded([this](QTableWidgetItem* item) { HandleItemChanged(item); }));
}

// Data columns stay as they are, but their grid numbers shift by one when this changes. Set it
// before SetColCount, whose argument includes the fixed column.
void TStringGrid::SetFixedCols(int n) {
  FFixedCols = n > 0 ? 1 : 0;
  verticalHeader()->setVisible(FFixedCols == 1);
}

void TStringGrid::SetColCount(int n) {
  const int old = columnCount();
  const int count = std::max(0, n - FFixedCols);
  // The column list is resized before items are made, because ApplyItem looks up the kind there.
  // With a fixed column, n = 5 gives 4 entries; entries cut off lose their settings.
  FColumns.resize(static_cast<size_t>(count));
  setColumnCount(count);
  for (int c = old; c < count; ++c) ApplyColumn(c);
}

void TStringGrid::SetRowCount(int n) {
  const int old = rowCount();
  const int count = std::max(0, n - 1);
  // Keeps the itemChanged signals of newly created cells from being reported as user edits.
  FSetting = true;
  setRowCount(count);
  for (int r = old; r < count; ++r)
    for (int c = 0; c < columnCount(); ++c) Cell(c, r);
  FSetting = false;
}

const TStringGrid::TColumnInfo* TStringGrid::Info(int c) const {
  if (c < 0 || c >= static_cast<int>(FColumns.size())) return nullptr;
  return &FColumns[static_cast<size_t>(c)];
}

QTableWidgetItem* TStringGrid::Cell(int c, int r) {
  QTableWidgetItem* it = item(r, c);
  if (!it) {
    it = new QTableWidgetItem();
    // Flags and check state are set before the item joins the table. Callers raise FSetting first,
    // since setItem signals a change.
    ApplyItem(c, it);
    setItem(r, c, it);
  }
  return it;
}

void TStringGrid::ApplyItem(int c, QTableWidgetItem* it) {
  const TColumnInfo* info = Info(c);
  if (!info) return;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const bool check = info->Kind == TColumnKind::CheckBox;
  if (check) {
    // A tick is stored as the check state only; the text stays empty so that
    // nothing but the box shows.
    const bool ticked = it->checkState() == Qt::Checked || it->text() == "1";
    it->setText(QString());
    it->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    if (!info->ReadOnly) flags |= Qt::ItemIsUserCheckable;
  } else {
    // A valid check state means the column was a check-box column until now; its tick becomes
    // text, so the value survives a change of kind in both directions.
    if (it->data(Qt::CheckStateRole).isValid()) {
      const bool ticked = it->checkState() == Qt::Checked;
      it->setData(Qt::CheckStateRole, QVariant());
      it->setText(ticked ? "1" : "0");
    }
    if (!info->ReadOnly && info->Kind != TColumnKind::Button) flags |= Qt::ItemIsEditable;
  }
  it->setFlags(flags);
}

void TStringGrid::ApplyColumn(int c) {
  // The former value is restored, not simply false, so a call made during another programmatic
  // write does not end that write's protection.
  const bool was = FSetting;
  FSetting = true;
  for (int r = 0; r < rowCount(); ++r) ApplyItem(c, Cell(c, r));
  FSetting = was;
  ApplyVisibility(c);
  viewport()->update();
}

void TStringGrid::ApplyVisibility(int c) {
  const TColumnInfo* info = Info(c);
  // Two independent reasons hide a column: SetColumnVisible(c, true) does not show one whose width
  // was set to 0.
  if (info) setColumnHidden(c, !info->Visible || info->ZeroWidth);
}

QString TStringGrid::Cells(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return QString();
  if (col < FFixedCols) {
    if (row == 0) return FCorner;
    const QTableWidgetItem* h = verticalHeaderItem(row - 1);
    // Without a header text of its own, grid row 3 (table row 2) reads "3".
    return h ? h->text() : QString::number(row);
  }
  const int c = col - FFixedCols;
  if (row == 0) {
    const QTableWidgetItem* h = horizontalHeaderItem(c);
    return h ? h->text() : QString();
  }
  const QTableWidgetItem* it = item(row - 1, c);
  // A cell without an item reads "0" here, never an empty text.
  if (ColumnKind(c) == TColumnKind::CheckBox) return it && it->checkState() == Qt::Checked ? "1" : "0";
  return it ? it->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
  if (col < FFixedCols) {
    if (row == 0)
      FCorner = text;
    else
      setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
    return;
  }
  const int c = col - FFixedCols;
  if (row == 0) {
    setHorizontalHeaderItem(c, new QTableWidgetItem(text));
    return;
  }
  const bool was = FSetting;
  FSetting = true;
  QTableWidgetItem* it = Cell(c, row - 1);
  if (ColumnKind(c) == TColumnKind::CheckBox)
    it->setCheckState(text == "1" ? Qt::Checked : Qt::Unchecked);
  else
    it->setText(text);
  FSetting = was;
}

int TStringGrid::Row() const { return currentRow() < 0 ? 0 : currentRow() + 1; }

// Without a fixed column 0 is also the first data column, so use Row() to learn whether there is a
// current cell.
int TStringGrid::Col() const { return currentColumn() < 0 ? 0 : currentColumn() + FFixedCols; }

void TStringGrid::SetRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  // Keeps the current column, or takes the first one when no cell is current.
  setCurrentCell(row - 1, std::max(0, currentColumn()));
}

int TStringGrid::ColWidths(int col) const {
  if (col < 0 || col >= ColCount()) return 0;
  if (col < FFixedCols) return verticalHeader()->width();
  const int c = col - FFixedCols;
  return isColumnHidden(c) ? 0 : columnWidth(c);
}

void TStringGrid::SetColWidths(int col, int width) {
  // The fixed column's width cannot be set; this test also rejects negative columns.
  if (col < FFixedCols || col >= ColCount()) return;
  const int c = col - FFixedCols;
  FColumns[static_cast<size_t>(c)].ZeroWidth = width <= 0;
  // A zero width only hides the column; Qt keeps the last positive width.
  if (width > 0) setColumnWidth(c, width);
  ApplyVisibility(c);
}

void TStringGrid::Clean() {
  const bool was = FSetting;
  FSetting = true;
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c) {
      // Goes through Cell, so missing items are created and check cells end up as a clear box
      // rather than empty text.
      QTableWidgetItem* it = Cell(c, r);
      if (ColumnKind(c) == TColumnKind::CheckBox)
        it->setCheckState(Qt::Unchecked);
      else
        it->setText(QString());
    }
  FSetting = was;
}

void TStringGrid::SetEditing(bool on) {
  // These triggers apply to the whole grid; a single column is locked through its item flags in
  // ApplyItem.
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                     : QAbstractItemView::NoEditTriggers);
}

int TStringGrid::TextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

TStringGrid::TColumnKind TStringGrid::ColumnKind(int c) const {
  const TColumnInfo* info = Info(c);
  return info ? info->Kind : TColumnKind::Text;
}

void TStringGrid::SetColumns(std::initializer_list<TColumnSpec> columns) {
  int c = 0;
  // Does not add columns: call SetColCount first, as entries beyond the existing columns are
  // ignored by the setters.
  for (const TColumnSpec& column : columns) {
    SetColumnTitle(c, column.Title);
    SetColumnKind(c, column.Kind);
    SetColWidths(c + FFixedCols, column.Width);
    ++c;
  }
}

void TStringGrid::SetColumnKind(int c, TColumnKind kind) {
  if (!Info(c)) return;
  FColumns[static_cast<size_t>(c)].Kind = kind;
  ApplyColumn(c);
}

bool TStringGrid::ColumnReadOnly(int c) const {
  const TColumnInfo* info = Info(c);
  return info && info->ReadOnly;
}

void TStringGrid::SetColumnReadOnly(int c, bool readOnly) {
  if (!Info(c)) return;
  FColumns[static_cast<size_t>(c)].ReadOnly = readOnly;
  ApplyColumn(c);
}

bool TStringGrid::ColumnVisible(int c) const {
  const TColumnInfo* info = Info(c);
  return info && info->Visible;
}

void TStringGrid::SetColumnVisible(int c, bool visible) {
  if (!Info(c)) return;
  FColumns[static_cast<size_t>(c)].Visible = visible;
  ApplyVisibility(c);
}

QStringList TStringGrid::ColumnPickList(int c) const {
  const TColumnInfo* info = Info(c);
  return info ? info->PickList : QStringList();
}

void TStringGrid::SetColumnPickList(int c, const QStringList& items) {
  if (!Info(c)) return;
  // Only the list is stored; cell texts that are not among the items stay unchanged.
  FColumns[static_cast<size_t>(c)].PickList = items;
}

void TStringGrid::HandleItemChanged(QTableWidgetItem* it) {
  // Skips writes made by the grid itself and items that have no place in the table.
  if (FSetting || !it || it->row() < 0 || it->column() < 0) return;
  // With row numbers shown, table cell (0, 0) is reported as column 1, row 1.
  emit CellChanged(it->column() + FFixedCols, it->row() + 1);
}
