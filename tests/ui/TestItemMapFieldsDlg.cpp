// The "Map Fields" dialog over a text file and a table of a scratch
// database: loading a field-map string, building it back, its checks, Select
// All / None and the OK and Cancel buttons.
#include <gtest/gtest.h>

#include <QPushButton>

#include "ItemMapFixtures.h"
#include "UMapFieldsDlg.h"
#include "UScriptedInteraction.h"
#include "UStringGrid.h"
#include "UiTestHelpers.h"
#include "WizardTestSupport.h"

namespace {

// Grid columns of the dialog's column list.
constexpr int Include = TMapFieldsDlg::ColInclude + 1;
constexpr int Source = TMapFieldsDlg::ColSource + 1;
constexpr int Dest = TMapFieldsDlg::ColDest + 1;
// These two columns are filled and saved even while hidden, so the tests read their cells without
// regard to visibility.
constexpr int DateFormat = TMapFieldsDlg::ColDateFormat + 1;
constexpr int Numeric = TMapFieldsDlg::ColNumeric + 1;

// Fixture for the "Map Fields" dialog, with orders.csv as the source and the orders table as the
// destination. The tests load a map string, change the grid by code or button and compare the
// rows, the messages or the string built back.
class MapFieldsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    Env = std::make_unique<TItemMapEnvironment>();
    Session = Env->NewSession();
    // The selection comes first: the dialog is given the addresses of the source and destination
    // options that are current at that moment.
    Select("orders.csv", "orders");
    Dlg = std::make_unique<TMapFieldsDlg>();
    Dlg->SourceOptions = &Session->SourceSet().CurrentSource();
    Dlg->DestOptions = &Session->DestSet().CurrentDest();
  }
  // The dialog points into the session's options and therefore goes before the session, which in
  // turn goes before its environment.
  void TearDown() override {
    Dlg.reset();
    Session.reset();
    Env.reset();
    FlushDeferredDeletes();
  }
  // The source is selected by its position in the item list, the destination by its table name.
  void Select(const std::string& file, const std::string& table) {
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(Session->SourceSet());
    set.SelectItem(set.IndexOfItem(file));
    Session->DestSet().SelectItem({table, table});
  }
  // "include|source|destination|date format|numeric" of every row.
  QStringList Rows() {
    QStringList rows;
    for (int r = 1; r < Dlg->grdFieldMap->RowCount(); ++r)
      rows << QStringList({Dlg->grdFieldMap->Cells(Include, r), Dlg->grdFieldMap->Cells(Source, r),
                           Dlg->grdFieldMap->Cells(Dest, r), Dlg->grdFieldMap->Cells(DateFormat, r),
                           Dlg->grdFieldMap->Cells(Numeric, r)})
                  .join("|");
    return rows;
  }

  std::unique_ptr<TItemMapEnvironment> Env;
  std::unique_ptr<TConvertSession> Session;
  std::unique_ptr<TMapFieldsDlg> Dlg;
};

}  // namespace

TEST_F(MapFieldsDialog, LoadsAMapIntoTheGridAndTheOptionsAndBuildsItBack) {
  // Covers three kinds of entry: numeric set, excluded without destination, and with a date
  // format. In the grid -1 becomes "1", so "-1#id#id##-1" reads "1|id|id||1".
  const std::string map = "-1#id#id##-1|0#Name###0|-1#born#born#yyyy-mm-dd#0";
  Dlg->LoadFieldMap(map);
  EXPECT_EQ("Map Fields", Dlg->windowTitle());
  EXPECT_EQ(QStringList({"1|id|id||1", "0|Name|||0", "1|born|born|yyyy-mm-dd|0"}), Rows());
  EXPECT_EQ(QStringList({"id", "name", "born"}), Dlg->grdFieldMap->ColumnPickList(TMapFieldsDlg::ColDest));
  EXPECT_TRUE(Dlg->grdFieldMap->ColumnVisible(TMapFieldsDlg::ColDateFormat));
  EXPECT_TRUE(Dlg->grdFieldMap->ColumnPickList(TMapFieldsDlg::ColDateFormat).contains("Auto Detect"));
  EXPECT_FALSE(Dlg->grdFieldMap->ColumnVisible(TMapFieldsDlg::ColNullIf));
  EXPECT_FALSE(Dlg->grdFieldMap->ColumnVisible(TMapFieldsDlg::ColNumeric));
  // The map is applied: source columns 0 and 2 selected, two destination
  // columns in their order.
  const TSourceOptions& source = *Dlg->SourceOptions;
  // The excluded Name is source column 1; skipping it leaves two destination fields.
  EXPECT_TRUE(source.IsColumnSelected(0) && !source.IsColumnSelected(1) && source.IsColumnSelected(2));
  EXPECT_EQ(2, Dlg->DestOptions->GetDestFieldCount());
  EXPECT_EQ(map, Dlg->BuildMapString());

  // Entries written with True / False read the same; an empty map includes
  // nothing.
  Dlg->LoadFieldMap("True#id#id##True|False#Name###False|True#born#born#yyyy-mm-dd#False");
  EXPECT_EQ(map, Dlg->BuildMapString());
  // Even without entries the rows come from the source's columns, all excluded. Building the
  // string back therefore gives three entries and not an empty string.
  Dlg->LoadFieldMap("");
  EXPECT_EQ(QStringList({"0|id|||0", "0|Name|||0", "0|born|||0"}), Rows());
  EXPECT_EQ("0#id###0|0#Name###0|0#born###0", Dlg->BuildMapString());
}

// Each case loads one map and runs the checks. A missing destination matters only on included
// rows, and names are compared without regard to letter case: ID in row 1 and id in row 3 are
// duplicates, reported at the later row.
TEST_F(MapFieldsDialog, ChecksReportTheFirstFaultWithItsRow) {
  struct TCase {
    const char* Name;
    std::string Map;
    QString Message;  // empty: passes
    // The row that must become current in the grid; 0 where no row is to be checked.
    int Row;
  };
  const TCase cases[] = {
      {"missing destination", "-1#id#id##0|-1#Name###0|0#born###0", "please config Destination field #2", 2},
      {"excluded row without destination", "-1#id#id##0|0#Name###0|0#born###0", "", 0},
      {"nothing included", "0#id###0|0#Name###0|0#born###0", "please select fields.", 0},
      {"duplicate", "-1#id#name##0|0#Name###0|-1#born#name##0",
       "Destination field #3 should not same as Destination field #1 please change it.", 3},
      {"duplicate in another letter case", "-1#id#ID##0|-1#Name#name##0|-1#born#id##0",
       "Destination field #3 should not same as Destination field #1 please change it.", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Loading replaces the whole grid, so the cases do not affect one another.
    Dlg->LoadFieldMap(c.Map);
    TScriptedInteraction dialogs;
    TInteractionScope scope(dialogs);
    EXPECT_EQ(c.Message.isEmpty(), Dlg->ValidateMapFields());
    EXPECT_EQ(c.Message.isEmpty() ? QStringList() : QStringList({c.Message}), dialogs.Texts());
    if (c.Row > 0) {
      EXPECT_EQ(c.Row, Dlg->grdFieldMap->Row());
    }
  }
}

TEST_F(MapFieldsDialog, SelectAllFillsEmptyDestinationsOnlyWhereNewFieldsAreTaken) {
  Dlg->LoadFieldMap("-1#id#id##0|0#Name###0|0#born###0");
  Dlg->btnSelectAll->click();
  // The destination is an existing table with fixed columns: the rows are ticked, but Name and
  // born get no guessed destination.
  EXPECT_EQ(QStringList({"1|id|id||0", "1|Name|||0", "1|born|||0"}), Rows());
  Dlg->btnSelectNone->click();
  // Clearing the ticks keeps the destination already chosen for id.
  EXPECT_EQ(QStringList({"0|id|id||0", "0|Name|||0", "0|born|||0"}), Rows());

  // The other kind of destination takes new fields. With it, Select All fills an empty destination
  // with the source's name, so Name becomes "Name" and not the table's "name".
  auto open = NewModel<TOpenTableDestOptions>(Env->DBObject(), nullptr);
  open->TableOptions().DestTable = "orders";
  open->Refresh();
  // The new options are set before the map is loaded again, so that grid and buttons work with
  // them.
  Dlg->DestOptions = open.get();
  Dlg->LoadFieldMap("-1#id#id##0|0#Name###0|0#born###0");
  Dlg->btnSelectAll->click();
  EXPECT_EQ(QStringList({"1|id|id||0", "1|Name|Name||0", "1|born|born||0"}), Rows());
}

TEST_F(MapFieldsDialog, OkClosesOnlyWhenTheChecksPassAndCancelKeepsNoMap) {
  TScriptedInteraction dialogs;
  TInteractionScope scope(dialogs);
  Dlg->LoadFieldMap("-1#id#id##0|-1#Name###0|0#born###0");
  bool stayedOpen = false;
  // Runs inside Execute's modal loop. The first OK must be refused and leave the dialog open;
  // after the destination is filled in, the second OK ends the loop.
  WhenModal([&](QWidget* modal) {
    Dlg->OKBtn->click();  // row 2 has no destination
    stayedOpen = modal->isVisible();
    Dlg->grdFieldMap->SetCells(Dest, 2, "name");
    Dlg->OKBtn->click();
  });
  EXPECT_TRUE(Dlg->Execute());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(QStringList({"please config Destination field #2"}), dialogs.Texts());
  EXPECT_EQ("-1#id#id##0|-1#Name#name##0|0#born###0", Dlg->MapString);

  // Emptied first, so that a string found after Cancel could only have been written by the
  // cancelled run.
  Dlg->MapString.clear();
  WhenModal([&](QWidget*) { Dlg->CancelBtn->click(); });
  EXPECT_FALSE(Dlg->Execute());
  EXPECT_FALSE(Dlg->OK);
  EXPECT_EQ("", Dlg->MapString);
}
