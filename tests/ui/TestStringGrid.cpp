// The string grid counts cells as the forms do (row 0 titles, column 0 the
// row numbers) and keeps check, pick-list, button, read-only and hidden
// columns.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "UStringGrid.h"
#include "UiTestHelpers.h"

namespace {
// The field-map grid's layout: Include (check), Source (read-only),
// Destination (pick list), Date Format (pick list), NULLIF (hidden),
// Fields (button).
struct FieldMapGrid : ::testing::Test {
  FieldMapGrid() {
    Grid.SetColCount(7);
    Grid.SetRowCount(4);
    const char* titles[] = {"Include", "Source Field", "Destination Field", "Date Format", "NULLIF", "Fields"};
    for (int c = 0; c < 6; ++c) Grid.SetColumnTitle(c, titles[c]);
    Grid.SetColumnKind(0, TStringGrid::TColumnKind::CheckBox);
    Grid.SetColumnReadOnly(1, true);
    Grid.SetColumnKind(2, TStringGrid::TColumnKind::PickList);
    Grid.SetColumnPickList(2, {"id", "name", "born"});
    Grid.SetColumnVisible(4, false);
    Grid.SetColumnKind(5, TStringGrid::TColumnKind::Button);
    Grid.resize(700, 200);
  }
  TStringGrid Grid;
};
}  // namespace

TEST_F(FieldMapGrid, CellsRoundTripInGridCoordinates) {
  EXPECT_EQ(Grid.ColCount(), 7);
  EXPECT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Grid.ColumnListCount(), 6);
  const QStringList row1 = {"1", "ID", "id", "", "", "Map..."};
  const QStringList row3 = {"0", "Born", "born", "yyyy-mm-dd", "null", "Map..."};
  for (int c = 0; c < 6; ++c) {
    Grid.SetCells(c + 1, 1, row1[c]);
    Grid.SetCells(c + 1, 3, row3[c]);
  }
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(Grid.Cells(c + 1, 1), row1[c]) << c;
    EXPECT_EQ(Grid.Cells(c + 1, 3), row3[c]) << c;
  }
  // Row 2 untouched: empty texts and clear ticks.
  EXPECT_EQ(Grid.Cells(1, 2), "0");
  EXPECT_EQ(Grid.Cells(2, 2), "");
  // Titles in row 0, row numbers in column 0.
  EXPECT_EQ(Grid.Cells(3, 0), "Destination Field");
  EXPECT_EQ(Grid.Cells(0, 3), "3");
  // Outside the grid: empty, and writing there changes nothing.
  Grid.SetCells(7, 1, "x");
  Grid.SetCells(1, 4, "x");
  EXPECT_EQ(Grid.Cells(7, 1), "");
  EXPECT_EQ(Grid.Cells(1, 4), "");
  EXPECT_EQ(Grid.Cells(-1, 1), "");
  // The table underneath holds the data rows only.
  EXPECT_EQ(Grid.rowCount(), 3);
  EXPECT_EQ(Grid.item(2, 1)->text(), "Born");
}

TEST_F(FieldMapGrid, CheckCellsHoldOneOrZero) {
  Grid.SetCells(1, 1, "1");
  EXPECT_EQ(Grid.item(0, 0)->checkState(), Qt::Checked);
  Grid.SetCells(1, 1, "true");  // only "1" ticks
  EXPECT_EQ(Grid.Cells(1, 1), "0");
  // A tick by the user reads back as "1" and is reported as a change.
  QSignalSpy changed(&Grid, &TStringGrid::CellChanged);
  Grid.item(1, 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(Grid.Cells(1, 2), "1");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toInt(), 1);
  EXPECT_EQ(changed[0][1].toInt(), 2);
  // The program's own writes are not reported.
  Grid.SetCells(1, 3, "1");
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(FieldMapGrid, RowCountKeepsCellsAndAddsClearRows) {
  Grid.SetCells(2, 1, "ID");
  Grid.SetCells(1, 1, "1");
  Grid.SetRowCount(6);
  EXPECT_EQ(Grid.Cells(2, 1), "ID");
  EXPECT_EQ(Grid.Cells(1, 1), "1");
  EXPECT_EQ(Grid.Cells(1, 5), "0");
  EXPECT_NE(Grid.item(4, 0)->flags() & Qt::ItemIsUserCheckable, Qt::ItemFlags());
  Grid.SetRowCount(1);
  EXPECT_EQ(Grid.RowCount(), 1);
  EXPECT_EQ(Grid.Cells(2, 1), "");
  EXPECT_EQ(Grid.Cells(2, 0), "Source Field");
}

TEST_F(FieldMapGrid, ColumnKindsDecideEditing) {
  EXPECT_EQ(Grid.item(0, 1)->flags() & Qt::ItemIsEditable, Qt::ItemFlags());  // read-only
  EXPECT_NE(Grid.item(0, 2)->flags() & Qt::ItemIsEditable, Qt::ItemFlags());
  EXPECT_EQ(Grid.item(0, 5)->flags() & Qt::ItemIsEditable, Qt::ItemFlags());  // button
  EXPECT_TRUE(Grid.isColumnHidden(4));
  EXPECT_EQ(Grid.ColWidths(5), 0);
  // Width 0 hides a column, a width shows it again.
  Grid.SetColWidths(3, 0);
  EXPECT_TRUE(Grid.isColumnHidden(2));
  Grid.SetColWidths(3, 120);
  EXPECT_FALSE(Grid.isColumnHidden(2));
  EXPECT_EQ(Grid.ColWidths(3), 120);
}

TEST_F(FieldMapGrid, PickListEditsWithItsChoices) {
  Grid.show();
  Grid.SetCells(3, 1, "name");
  Grid.setCurrentCell(0, 2);
  Grid.editItem(Grid.item(0, 2));
  auto* box = Grid.findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count(), 3);
  EXPECT_EQ(box->currentText(), "name");
  box->setCurrentText("born");
  Grid.setCurrentCell(0, 3);  // leaving the cell commits the edit
  EXPECT_EQ(Grid.Cells(3, 1), "born");
}

TEST_F(FieldMapGrid, ButtonCellsReportTheirClick) {
  Grid.show();
  Grid.SetCells(6, 2, "Map...");
  QSignalSpy clicked(&Grid, &TStringGrid::ButtonClicked);
  const QRect cell = Grid.visualItemRect(Grid.item(1, 5));
  QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].toInt(), 6);
  EXPECT_EQ(clicked[0][1].toInt(), 2);
}

TEST(StringGrid, WithoutRowNumbersColumnZeroIsData) {
  TStringGrid grid(nullptr, false);
  grid.SetColCount(2);
  grid.SetRowCount(2);
  grid.SetCells(0, 0, "id");
  grid.SetCells(0, 1, "7");
  EXPECT_EQ(grid.FixedCols(), 0);
  EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "id");
  EXPECT_EQ(grid.item(0, 0)->text(), "7");
}
