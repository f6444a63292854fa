/*
 * Fills the wizard's string grids from sources, destinations and data readers, and reads mapping
 * grids back to check them. Cells are addressed through GridCol, which leaves grid column 0 free,
 * and row 0 holds the titles. The include cells link the routines: filling and checking write "1"
 * or "0", while ValidateFieldMap and UnfilledFields take anything but "0" as included.
 */
#include "UMapGridUtils.h"

#include <algorithm>

#include "UConvertSession.h"
#include "UDataReader.h"
#include "UDestOptions.h"
#include "UDestSetOptions.h"
#include "UFileSourceOptions.h"
#include "UInteraction.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UStringList.h"

namespace {
constexpr int MaxColumnWidth = 300;
constexpr int MaxPreviewValueLength = 600;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The grid column of a column-list entry.
int GridCol(int column) { return column + 1; }

void Fail(TStringGrid* grid, const QString& message, int row) {
  TInteraction::Current().ShowMessage(message);
  grid->setFocus();
  // Row 0 stands for a fault of the grid as a whole and leaves the current row where it is.
  if (row > 0) grid->SetRow(row);
}
}  // namespace

void SetGridPickList(TStringGrid* grid, TDestOptions& destOptions, int column) {
  TDateFormatMatcher* matcher = destOptions.DateFormatMatcher();
  QStringList choices;
  if (matcher)
    for (const std::string& format : matcher->GetFormatChoices()) choices << Q(format);
  // A missing matcher and one without choices end the same way, with the column hidden.
  if (choices.isEmpty()) {
    grid->SetColumnVisible(column, false);
    return;
  }
  grid->SetColumnVisible(column, true);
  grid->SetColumnPickList(column, choices);
}

bool IsFileNameColumn(const TSourceOptions& source, const std::string& name) {
  // The cast gives null for a source that is not a file, and the answer is then false.
  const auto* file = dynamic_cast<const TFileSourceOptions*>(&source);
  return file && file->FileNameAsColumn && name == "FileName";
}

void FillFieldMapGrid(TStringGrid* grid, TConvertSession& session, int includeColumn, int sourceColumn,
                      int destColumn, int dateFormatColumn, int numericColumn) {
  TSourceOptions& source = session.SourceSet().CurrentSource();
  TDestOptions& dest = session.DestSet().CurrentDest();
  SetGridPickList(grid, dest, dateFormatColumn);
  const int count = source.ColumnNames.Count();
  grid->SetRowCount(count + 1);
  // A negative column means the grid has no such column, and its text is dropped.
  auto set = [grid](int column, int row, const QString& text) {
    if (column >= 0) grid->SetCells(GridCol(column), row, text);
  };
  for (int d = 0; d < count; ++d) {
    const int row = d + 1;
    const std::string& name = source.ColumnNames[d];
    set(sourceColumn, row, Q(name));
    // A column that is neither selected nor the file name keeps these values, which also overwrite
    // what an earlier fill left in the row.
    QString include = "0", destName, dateFormat, numeric = "0";
    if (source.IsColumnSelected(d)) {
      include = "1";
      const int k = source.IndexOfColumn(d);
      // A selected column beyond the destination's fields stays included with an empty
      // destination, which ValidateFieldMap reports until the user fills it.
      if (k < dest.GetDestFieldCount()) {
        destName = Q(dest.GetDestFieldName(k));
        dateFormat = Q(dest.GetDateFormat(k));
        numeric = BoolToCheckText(dest.IsNumericField(k));
      }
    } else if (IsFileNameColumn(source, name)) {
      include = "1";
      if (d < dest.GetDestFieldCount()) destName = Q(dest.GetDestFieldName(d));
    }
    set(includeColumn, row, include);
    set(destColumn, row, destName);
    set(dateFormatColumn, row, dateFormat);
    set(numericColumn, row, numeric);
  }
}

void FitHeaderColumnWidth(TStringGrid* grid, int column, const QString& name) {
  if (grid->Cells(GridCol(column), 0).isEmpty()) return;
  // The extra letters are only measured, to leave some room beside the name; the cell does not
  // show them.
  grid->SetColWidths(GridCol(column), grid->TextWidth(name + "good"));
}

void FitColumnWidth(TStringGrid* grid, int column, const QString& value) {
  const int col = GridCol(column);
  if (col >= grid->ColCount()) return;
  const int width = grid->ColWidths(col);
  if (width > MaxColumnWidth) {
    grid->SetColWidths(col, MaxColumnWidth);
    return;
  }
  // With a width of 80, a value 120 wide makes the column grow to the width of value + "ok", while
  // one 60 wide changes nothing.
  if (grid->TextWidth(value) > width) grid->SetColWidths(col, grid->TextWidth(value + "ok"));
}

void FillPreviewGrid(TStringGrid* grid, TDataReader& reader, int maxRows) {
  const int columns = reader.GetColumnCount();
  grid->SetColCount(columns + 1);
  // Going back to the title row alone removes the records of an earlier preview; rows are then
  // added as records arrive.
  grid->SetRowCount(1);
  const bool header = reader.GetHasHeader();
  for (int c = 0; c < columns; ++c) {
    if (header) {
      const QString name = Q(reader.GetFieldName(c));
      grid->SetCells(GridCol(c), 0, name);
      FitHeaderColumnWidth(grid, c, name);
    } else {
      grid->SetCells(GridCol(c), 0, QString());
    }
  }
  // With maxRows 3 and two records, the loop stops at r = 3 because HasNext is false, leaving the
  // title row and two data rows.
  for (int r = 1; r <= maxRows && reader.HasNext(); ++r) {
    reader.Next();
    grid->SetRowCount(r + 1);
    grid->SetCells(0, r, QString::number(r));
    for (int c = 0; c < columns; ++c) {
      const std::string_view value = reader.GetValue(c);
      // The size is passed because a string_view need not end in a zero byte. The cut comes after
      // decoding, so it counts UTF-16 units and cannot split a UTF-8 sequence.
      const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))
                               .left(MaxPreviewValueLength);
      grid->SetCells(GridCol(c), r, text);
      FitColumnWidth(grid, c, text);
    }
  }
}

void CheckAllGridRows(TStringGrid* grid, int column) {
  // Starting at 1 keeps the title row untouched.
  for (int r = 1; r < grid->RowCount(); ++r) grid->SetCells(GridCol(column), r, "1");
}

void UncheckAllGridRows(TStringGrid* grid, int column) {
  for (int r = 1; r < grid->RowCount(); ++r) grid->SetCells(GridCol(column), r, "0");
}

QString BoolToCheckText(bool value) { return value ? "1" : "0"; }

bool ValidateFieldMap(TStringGrid* grid, int includeColumn, int destColumn) {
  const int include = GridCol(includeColumn), dest = GridCol(destColumn);
  auto included = [&](int r) { return grid->Cells(include, r) != "0"; };
  // Missing destinations are looked for first; otherwise two included rows with empty destinations
  // would be reported below as duplicates.
  for (int r = 1; r < grid->RowCount(); ++r)
    if (included(r) && grid->Cells(dest, r).isEmpty()) {
      Fail(grid, "please config column #" + QString::number(r), r);
      return false;
    }
  bool any = false;
  for (int r = 1; r < grid->RowCount(); ++r) any = any || included(r);
  // A grid with nothing but its title row also ends here.
  if (!any) {
    Fail(grid, "please select columns.", 0);
    return false;
  }
  for (int i = 1; i < grid->RowCount(); ++i) {
    if (!included(i)) continue;
    // The first i with a partner is the upper row of the pair, so the fault lands on the lower
    // one: if rows 2 and 5 share a name, the message names column #5 against #2 and row 5 becomes
    // current.
    for (int j = 1; j < grid->RowCount(); ++j) {
      if (j == i || !included(j)) continue;
      // Column names of the server are the same in any letter case.
      if (QString::compare(grid->Cells(dest, i), grid->Cells(dest, j), Qt::CaseInsensitive) == 0) {
        Fail(grid,
             "column #" + QString::number(j) + " should not same as column #" + QString::number(i) +
                 " please change it.",
             j);
        return false;
      }
    }
  }
  return true;
}

QStringList UnfilledFields(TStringGrid* grid, int includeColumn, int destColumn, const QStringList& fields) {
  const int include = GridCol(includeColumn), dest = GridCol(destColumn);
  QStringList filled;
  for (int r = 1; r < grid->RowCount(); ++r)
    if (grid->Cells(include, r) != "0") filled << grid->Cells(dest, r);
  QStringList unfilled;
  // With fields id, Name, qty and included destinations ID and name, only qty is returned.
  for (const QString& field : fields)
    if (!filled.contains(field, Qt::CaseInsensitive)) unfilled << field;
  return unfilled;
}
