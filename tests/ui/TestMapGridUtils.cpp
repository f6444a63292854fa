// The mapping-grid routines: the field-map checks, the field-map grid, the
// record preview and the column widths.
#include <QTableWidget>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestOptions.h"
#include "UDestSetOptions.h"
#include "UMapGridUtils.h"
#include "UScriptedInteraction.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UTxtReader.h"
#include "UTxtSourceOptions.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

// A grid with the columns Include (check box) and Destination.
void FillMap(TStringGrid& grid, const std::vector<std::pair<QString, QString>>& rows) {
  // Grid column 0 and row 0 are fixed, so data starts at cell (1, 1). SetColumnKind counts data
  // columns from zero while Cells counts grid columns, so its column 0 is the check box held in
  // Cells(1, r).
  grid.SetColCount(3);
  grid.SetColumnKind(0, TStringGrid::TColumnKind::CheckBox);
  grid.SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    grid.SetCells(1, static_cast<int>(i) + 1, rows[i].first);
    grid.SetCells(2, static_cast<int>(i) + 1, rows[i].second);
  }
}

// Each case runs on a fresh grid with its own scripted dialogs, so the message texts and the
// selected row come from that case alone. A passing map must return true and show no message.
TEST(FieldMapChecks, EachFaultIsReportedWithItsRow) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<QString, QString>> Rows;
    QString Message;  // empty: passes
    int Row;
  };
  // Row is the grid row the check must leave selected, and 0 means the selection is not tested.
  // For the destinations a, b, c, b the later of the equal pair is selected: row 4 is reported
  // against row 2. An excluded row may lack a destination, but at least one row has to be
  // included.
  const TCase cases[] = {
      {"missing destination", {{"1", ""}}, "please config column #1", 1},
      {"excluded row without destination", {{"1", "a"}, {"0", ""}}, "", 0},
      {"nothing included", {{"0", "a"}, {"0", "b"}}, "please select columns.", 0},
      {"duplicate", {{"1", "a"}, {"1", "b"}, {"1", "c"}, {"1", "b"}},
       "column #4 should not same as column #2 please change it.", 4},
      {"letter case differs", {{"1", "b"}, {"1", "B"}}, "column #2 should not same as column #1 please change it.", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedInteraction dialogs;
    TInteractionScope scope(dialogs);
    TStringGrid grid;
    FillMap(grid, c.Rows);
    // The arguments 0 and 1 are data columns, the check box and the destination, which FillMap
    // wrote to grid columns 1 and 2.
    EXPECT_EQ(c.Message.isEmpty(), ValidateFieldMap(&grid, 0, 1));
    EXPECT_EQ(c.Message.isEmpty() ? QStringList() : QStringList({c.Message}), dialogs.Texts());
    if (c.Row > 0) {
      EXPECT_EQ(c.Row, grid.Row());
    }
  }
}

TEST(FieldMapChecks, CheckAllAndNoneWriteEveryRow) {
  TStringGrid grid;
  // The mixed start tells setting apart from toggling, which would give 1, 0, 1.
  FillMap(grid, {{"0", "a"}, {"1", "b"}, {"0", "c"}});
  CheckAllGridRows(&grid, 0);
  EXPECT_EQ(QStringList({"1", "1", "1"}), QStringList({grid.Cells(1, 1), grid.Cells(1, 2), grid.Cells(1, 3)}));
  UncheckAllGridRows(&grid, 0);
  EXPECT_EQ(QStringList({"0", "0", "0"}), QStringList({grid.Cells(1, 1), grid.Cells(1, 2), grid.Cells(1, 3)}));
  EXPECT_EQ("1", BoolToCheckText(true));
  EXPECT_EQ("0", BoolToCheckText(false));
}

TEST(FieldMapGridFill, SelectedColumnsGetTheirDestinationAndOthersNone) {
  TWizardEnvironment env;
  TConvertSession session(env.Factory(), std::make_unique<TConvertTypeOptions>("TxtSetToTable"));
  auto& source = dynamic_cast<TTxtSourceOptions&>(session.SourceSet().CurrentSource());
  source.ColumnNames.SetDelimitedText("id|name|note|FileName", '|');
  source.ClearColumns();
  // Columns are selected in a different order from the source, name before id. Destination names
  // follow the selection order, so full_name goes to name and ident to id, while the rows stay in
  // source order.
  source.AddSelectedColumn(1, "name");
  source.AddSelectedColumn(0, "id");
  source.FileNameAsColumn = true;
  TDestOptions& dest = session.DestSet().CurrentDest();
  dest.DestFieldNames.SetDelimitedText("full_name|ident|x|file", '|');
  TStringGrid grid;
  grid.SetColCount(5);
  FillFieldMapGrid(&grid, session, 0, 1, 2, 3, -1);
  // One header row plus four source columns: the unselected note keeps its row, unchecked and
  // without a destination. FileName gets file, not x.
  ASSERT_EQ(5, grid.RowCount());
  const QStringList expected[] = {{"1", "id", "ident"}, {"1", "name", "full_name"}, {"0", "note", ""},
                                  {"1", "FileName", "file"}};
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(expected[r - 1], QStringList({grid.Cells(1, r), grid.Cells(2, r), grid.Cells(3, r)})) << r;
  // The table destination offers its date formats in the date-format column.
  EXPECT_TRUE(grid.ColumnVisible(3));
  EXPECT_EQ("Auto Detect", grid.ColumnPickList(3).value(0));
  // The file-name column is matched with its exact letter case, unlike the duplicate check on
  // destinations, which ignores case.
  EXPECT_TRUE(IsFileNameColumn(source, "FileName"));
  EXPECT_FALSE(IsFileNameColumn(source, "filename"));
}

// A destination without date formats.
class TPlainDest : public TDestOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return false; }
  void CreateSubObjects() override {}
  void CreateDataWriter() override {}
  std::string GetDestDescription() override { return {}; }
  std::string GetDestItemName() override { return {}; }
  // Adding nothing leaves the pick list without formats, the condition under which SetGridPickList
  // hides the column.
  void AddAutoDetectDateFormats() override {}
};

TEST(FieldMapGridFill, ADestinationWithoutDateFormatsHidesTheirColumn) {
  TPlainDest dest;
  TStringGrid grid;
  grid.SetColCount(5);
  SetGridPickList(&grid, dest, 3);
  EXPECT_FALSE(grid.ColumnVisible(3));
}

TEST(PreviewGrid, ShowsTheReadersRecordsAndCutsLongValues) {
  TTempDir dir;
  const std::string longValue(1000, 'x');
  const std::string file =
      WriteFixture(dir, "three.csv", "id,note\r\n1,a\r\n2," + longValue + "\r\n3,c\r\n");
  TTxtReader reader;
  reader.SetFileName(file);
  reader.SetDelimiter(',');
  reader.SetHasHeader(true);
  reader.Open();
  TStringGrid grid;
  // The limit of 10 exceeds the three records, so all are shown: four rows with the header, and
  // three columns with the fixed one.
  FillPreviewGrid(&grid, reader, 10);
  reader.Close();
  EXPECT_EQ(3, grid.ColCount());
  EXPECT_EQ(4, grid.RowCount());
  EXPECT_EQ("id", grid.Cells(1, 0));
  EXPECT_EQ("note", grid.Cells(2, 0));
  EXPECT_EQ(600, grid.Cells(2, 2).size());
  EXPECT_EQ("c", grid.Cells(2, 3));
  // The long value made its column wider than 300; the next one brings it back.
  EXPECT_EQ(300, grid.ColWidths(2));

  // The same file is reopened without a header, so the line id,note becomes the first record.
  // Reusing the grid shows that the old header texts are cleared, and the limit of 2 leaves three
  // rows.
  reader.SetHasHeader(false);
  reader.Open();
  FillPreviewGrid(&grid, reader, 2);
  reader.Close();
  EXPECT_EQ("", grid.Cells(1, 0));
  EXPECT_EQ(3, grid.RowCount());
  EXPECT_EQ("id", grid.Cells(1, 1));
}

TEST(PreviewGrid, ColumnWidthsGrowToTheirValueAndAreCappedAfterward) {
  TStringGrid grid;
  grid.SetColCount(2);
  grid.SetColWidths(1, 40);
  // Field 0 is grid column 1. The short value needs less than 40, and fitting does not shrink the
  // column.
  FitColumnWidth(&grid, 0, "a");
  EXPECT_EQ(40, grid.ColWidths(1));
  const QString wide(100, 'W');
  FitColumnWidth(&grid, 0, wide);
  EXPECT_EQ(grid.TextWidth(wide + "ok"), grid.ColWidths(1));
  // The cap acts on the width found at the start of a call, not on the one just set. The wide
  // value could therefore pass 300, and this short one resets it to 300.
  FitColumnWidth(&grid, 0, "a");
  EXPECT_EQ(300, grid.ColWidths(1));
  // Outside the grid: nothing.
  FitColumnWidth(&grid, 5, wide);
  // With an empty header cell the call changes nothing. Once the cell holds the name, the width is
  // set to the name plus its padding, replacing the 300.
  grid.SetCells(1, 0, "");
  FitHeaderColumnWidth(&grid, 0, "name");
  EXPECT_EQ(300, grid.ColWidths(1));
  grid.SetCells(1, 0, "name");
  FitHeaderColumnWidth(&grid, 0, "name");
  EXPECT_EQ(grid.TextWidth("namegood"), grid.ColWidths(1));
}

}  // namespace
