// The item-map page: the rows it lists for a folder mapped onto the tables of
// a scratch database, the automatic field maps, the pick list and the
// "Fields" button, the checks of Next and what it saves into the item map.
#include <QPushButton>
#include <gtest/gtest.h>

#include "ItemMapFixtures.h"
#include "UFieldsMapItemInfo.h"
#include "UItemMapDlg.h"
#include "UItemMapSourceColumnOptions.h"
#include "UMapFieldsDlg.h"
#include "UScriptedInteraction.h"
#include "UStringGrid.h"
#include "UiTestHelpers.h"
#include "WizardTestSupport.h"

namespace {

// The Col constants number the grid's column list, while Cells() and SetCells() count columns from
// 1; hence the added 1. ColumnPickList and ColumnVisible take the constants unshifted.
constexpr int Include = TItemMapDlg::ColInclude + 1;
constexpr int Source = TItemMapDlg::ColSourceItem + 1;
constexpr int Dest = TItemMapDlg::ColDestItem + 1;
constexpr int Fields = TItemMapDlg::ColFields + 1;

// Fixture for the item-map page: an environment with the source files and scratch tables, a
// session made from it and the page working on that session. The tests call the page's methods
// directly or click its buttons, without showing the page itself.
class ItemMapPage : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    Env = std::make_unique<TItemMapEnvironment>();
    Session = Env->NewSession();
    Page = std::make_unique<TItemMapDlg>();
    Page->Session = Session.get();
  }
  // The page holds a plain pointer to the session, and the session comes from the environment, so
  // they go in that order. Deferred deletes are flushed last, so that no widget waiting for
  // deletion reaches into the next test.
  void TearDown() override {
    Page.reset();
    Session.reset();
    Env.reset();
    FlushDeferredDeletes();
  }
  // The cast to a reference throws std::bad_cast if the session has another kind of item map, so a
  // wrong setup fails at once.
  TNToNItemMapOptions& Map() { return dynamic_cast<TNToNItemMapOptions&>(Session->ItemMap()); }
  std::string FieldMap(const std::string& item) { return Map().ItemDestSide().GetFieldMap(item); }
  // The row of a source item (its file name).
  int RowOf(const QString& item) {
    // Row 0 is not an item row, and RowCount() counts it: three items give rows 1 to 3.
    for (int r = 1; r < Page->grdItems->RowCount(); ++r)
      if (Page->grdItems->Cells(Source, r) == item) return r;
    // The failure is recorded without stopping the test; row 1 is returned so that the caller
    // still has a usable index.
    ADD_FAILURE() << "no row for " << item.toStdString();
    return 1;
  }
  // What a user's choice in a cell's pick list does.
  void Choose(int row, const QString& text) { Page->grdItems->item(row - 1, Dest - 1)->setText(text); }
  // Collects one column from top to bottom, skipping row 0; col is a shifted number such as
  // Include.
  QStringList Column(int col) {
    QStringList cells;
    for (int r = 1; r < Page->grdItems->RowCount(); ++r) cells << Page->grdItems->Cells(col, r);
    return cells;
  }

  // Declared in order of dependence, so that even without TearDown the page would be destroyed
  // first and the environment last.
  std::unique_ptr<TItemMapEnvironment> Env;
  std::unique_ptr<TConvertSession> Session;
  std::unique_ptr<TItemMapDlg> Page;
};

}  // namespace

TEST_F(ItemMapPage, ListsTheSourceItemsWithTheirExistingTablesAndMapsTheirFields) {
  Page->LoadFromSession();
  // The order of the files is not assumed: the test checks which names are present and finds each
  // row with RowOf.
  const QStringList items = Column(Source);
  ASSERT_EQ(3, items.size());
  EXPECT_TRUE(items.contains("orders.csv") && items.contains("people.csv") && items.contains("notes.csv"));
  EXPECT_EQ(QStringList({"1", "1", "1"}), Column(Include));
  EXPECT_EQ("orders", Page->grdItems->Cells(Dest, RowOf("orders.csv")));
  EXPECT_EQ("people", Page->grdItems->Cells(Dest, RowOf("people.csv")));
  EXPECT_EQ("To Be Created", Page->grdItems->Cells(Dest, RowOf("notes.csv")));
  EXPECT_EQ(QStringList({"Click To Config", "Click To Config", "Click To Config"}), Column(Fields));
  // The pick list offers the tables and then the choice to create one, which is also what a file
  // without a matching table gets.
  EXPECT_EQ(QStringList({"orders", "people", "To Be Created"}),
            Page->grdItems->ColumnPickList(TItemMapDlg::ColDestItem));
  EXPECT_FALSE(Page->grdItems->ColumnVisible(TItemMapDlg::ColResult));
  EXPECT_FALSE(Page->grdItems->ColumnVisible(TItemMapDlg::ColRows));

  // Existing tables get the automatic map in the table's spelling; the item
  // to be created gets none.
  const TFieldsMapItemInfos orders = ParseFieldsMapItems(FieldMap("orders.csv"));
  ASSERT_EQ(3u, orders.size());
  EXPECT_EQ("id|name|born", orders[0].DestField + "|" + orders[1].DestField + "|" + orders[2].DestField);
  EXPECT_TRUE(orders[0].Include && orders[1].Include && orders[2].Include);
  // Entries are separated by "|" and their parts by "#": include (-1 or 0), source, destination,
  // date format, numeric. "-1#ID#id##0" thus includes the file's ID and maps it to the table's id,
  // with no format and numeric off.
  EXPECT_EQ("-1#ID#id##0|-1#name#name##0", FieldMap("people.csv"));
  EXPECT_EQ("", FieldMap("notes.csv"));
}

TEST_F(ItemMapPage, ASessionFromAFileKeepsItsFieldMapsAndItsChoices) {
  // This map leaves name out, which the automatic map would include; finding it unchanged after
  // loading proves that it was not rebuilt.
  Map().ItemDestSide().SetFieldMap("people.csv", "-1#ID#id##0|0#name###0");
  FillItemMapItems(Map().Items, TStringList{"orders.csv", "people.csv", "notes.csv"});
  // The entries follow the list filled in above, so index 0 is orders.csv and index 2 is
  // notes.csv.
  Map().Items[0]->Include = false;
  Map().Items[2]->DestItem = "people";
  // With this flag set, loading trusts the saved session. The map of orders.csv therefore stays
  // empty although a matching table exists, unlike in the first test.
  Page->SessionLoaded = true;
  Page->LoadFromSession();
  EXPECT_EQ("0", Page->grdItems->Cells(Include, RowOf("orders.csv")));
  EXPECT_EQ("people", Page->grdItems->Cells(Dest, RowOf("notes.csv")));
  EXPECT_EQ("-1#ID#id##0|0#name###0", FieldMap("people.csv"));
  EXPECT_EQ("", FieldMap("orders.csv"));
}

TEST_F(ItemMapPage, ChoosingADestinationMapsOrClearsTheRowsFields) {
  Page->LoadFromSession();
  const int people = RowOf("people.csv"), notes = RowOf("notes.csv");
  // Without an existing table there are no columns to map to, so the earlier map has to go.
  Choose(people, "To Be Created");
  EXPECT_EQ("", FieldMap("people.csv"));
  // The columns x and y of notes.csv have no namesake in orders; both are still listed, but
  // excluded and without a destination.
  Choose(notes, "orders");
  EXPECT_EQ("0#x###0|0#y###0", FieldMap("notes.csv"));
  // The map is built from the file's columns: ID and name find theirs in orders, while the table's
  // born gets no entry.
  Choose(people, "orders");
  EXPECT_EQ("-1#ID#id##0|-1#name#name##0", FieldMap("people.csv"));
}

TEST_F(ItemMapPage, NextReportsTheFirstFaultWithItsRow) {
  Page->LoadFromSession();
  const int orders = RowOf("orders.csv"), people = RowOf("people.csv"), notes = RowOf("notes.csv");
  // One fault per case: Arrange spoils a freshly loaded page, and Message is what the user must
  // then see. Row is the grid row that must become current; 0 means it is not checked.
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
    QString Message;  // empty: passes
    int Row;
  };
  const TCase cases[] = {
      {"as loaded", [] {}, "", 0},
      {"nothing ticked", [&] { Page->btnSelectNoneClick(); }, "please select map items", 0},
      {"only a table to be created, without field map",
       [&] {
         // Only the row to be created stays ticked. Its field map is empty, yet the check passes:
         // a map is demanded only for tables that exist.
         Page->btnSelectNoneClick();
         Page->grdItems->SetCells(Include, notes, "1");
       },
       "", 0},
      {"a field map without fields",
       [&] { Map().ItemDestSide().SetFieldMap("people.csv", "0#ID###0|0#name###0"); },
       "please select fields at " + QString::number(people) + " - people.csv - people", people},
      {"an empty field map", [&] { Map().ItemDestSide().SetFieldMap("orders.csv", ""); },
       "please select fields at " + QString::number(orders) + " - orders.csv - orders", orders},
      {"no destination", [&] { Page->grdItems->SetCells(Dest, notes, ""); },
       "please select Destination Item at " + QString::number(notes), notes},
      {"an unreadable field map", [&] { Map().ItemDestSide().SetFieldMap("people.csv", "yes#ID#id"); },
       "'yes' is not a valid boolean value at " + QString::number(people) + " - people.csv - people", people},
      {"a table twice",
       [&] {
         // The map gets one included field, so that the check for selected fields is satisfied and
         // the duplicate is what gets reported. The later of the two rows is named first and
         // becomes current, hence max and min.
         Page->grdItems->SetCells(Dest, notes, "people");
         Map().ItemDestSide().SetFieldMap("notes.csv", "-1#x#id##0");
       },
       "Destination item #" + QString::number(std::max(people, notes)) + " should not same as Destination item #" +
           QString::number(std::min(people, notes)) + " please change it.",
       std::max(people, notes)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Reloading undoes what the previous case did to rows and field maps; otherwise an emptied map
    // of orders.csv would be reported in the cases after it.
    Page->LoadFromSession();
    c.Arrange();
    // A new script for each case keeps Texts() limited to the messages of that case.
    TScriptedInteraction dialogs;
    TInteractionScope scope(dialogs);
    EXPECT_EQ(c.Message.isEmpty(), Page->ValidateItemMap());
    EXPECT_EQ(c.Message.isEmpty() ? QStringList() : QStringList({c.Message}), dialogs.Texts());
    if (c.Row > 0) {
      EXPECT_EQ(c.Row, Page->grdItems->Row());
    }
  }
}

TEST_F(ItemMapPage, NextSavesNothingWhileACheckFails) {
  Page->LoadFromSession();
  Page->btnSelectNoneClick();
  // A marker put in after loading: a save would replace it with the three rows of the grid, so
  // finding it alone proves that nothing was written.
  FillItemMapItems(Map().Items, TStringList{"kept"});
  TScriptedInteraction dialogs;
  TInteractionScope scope(dialogs);
  Page->NextButton()->click();
  EXPECT_EQ(QStringList({"please select map items"}), dialogs.Texts());
  ASSERT_EQ(1u, Map().Items.size());
  EXPECT_EQ("kept", Map().Items[0]->SourceItem);
}

TEST_F(ItemMapPage, SavesOneEntryPerRow) {
  Page->LoadFromSession();
  const int orders = RowOf("orders.csv");
  Page->grdItems->SetCells(Include, orders, "0");
  Page->SaveToSession();
  ASSERT_EQ(3u, Map().Items.size());
  // Grid rows count from 1 and the saved entries from 0, so row r belongs to entry r - 1.
  for (int r = 1; r <= 3; ++r) {
    const TItemMapItem& item = *Map().Items[r - 1];
    EXPECT_EQ(Page->grdItems->Cells(Source, r).toStdString(), item.SourceItem);
    EXPECT_EQ(Page->grdItems->Cells(Dest, r).toStdString(), item.DestItem);
    EXPECT_EQ(r != orders, item.Include);
  }
  // GetItemCount counts the included entries only: three rows less the unticked orders.csv make 2,
  // while Items keeps all three.
  EXPECT_EQ(2, Map().GetItemCount());
}

TEST_F(ItemMapPage, AFilesDestinationListsOnlyTheSourceItemsAndConvertsThemAll) {
  // The assignment destroys the old session, to which the page still points, so the pointer is
  // renewed before the page is used again.
  Session = Env->NewSession("TxtSetToTxtSet");
  Page->Session = Session.get();
  Page->LoadFromSession();
  EXPECT_TRUE(Page->FilesDestination());
  EXPECT_FALSE(Page->grdItems->ColumnVisible(TItemMapDlg::ColInclude));
  EXPECT_FALSE(Page->grdItems->ColumnVisible(TItemMapDlg::ColDestItem));
  EXPECT_FALSE(Page->grdItems->ColumnVisible(TItemMapDlg::ColFields));
  // isHidden tells whether the panel itself was hidden. isVisible would be false in any case,
  // since the page is never shown.
  EXPECT_TRUE(Page->pnlWorkBottom->isHidden());
  EXPECT_EQ("", FieldMap("orders.csv"));  // nothing is mapped
  {
    TScriptedInteraction dialogs;
    TInteractionScope scope(dialogs);
    // No destination is set on any row, which would be a fault with tables; here the check must
    // pass without a message.
    EXPECT_TRUE(Page->ValidateItemMap());
  }
  Page->SaveToSession();
  ASSERT_EQ(3u, Map().Items.size());
  for (const auto& item : Map().Items) EXPECT_TRUE(item->Include && item->DestItem.empty()) << item->SourceItem;
  EXPECT_TRUE(Map().ItemSourceSide().AllItemsIncluded());
}

TEST_F(ItemMapPage, TheFieldsButtonEditsTheRowsFieldMap) {
  Page->LoadFromSession();
  const int people = RowOf("people.csv"), notes = RowOf("notes.csv");
  {
    TScriptedInteraction dialogs;
    TInteractionScope scope(dialogs);
    // Emitting the grid's signal stands for a press of the button in that cell. The row of
    // notes.csv is still to be created, so there is no table whose fields could be mapped and only
    // the message appears.
    emit Page->grdItems->ButtonClicked(Fields, notes);
    EXPECT_EQ(QStringList({"Please enter existing Destination Item"}), dialogs.Texts());
  }
  // Cancel keeps the map; OK stores the dialog's.
  QStringList shown;
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TMapFieldsDlg*>(modal);
    ASSERT_NE(nullptr, dlg);
    // In the field dialog's grid, column 1 is the include tick, 2 the source and 3 the
    // destination.
    for (int r = 1; r < dlg->grdFieldMap->RowCount(); ++r)
      shown << dlg->grdFieldMap->Cells(2, r) + ">" + dlg->grdFieldMap->Cells(3, r);
    // Row 2, the name field, is unticked before cancelling, so an unchanged map afterwards shows
    // that the edit was dropped.
    dlg->grdFieldMap->SetCells(1, 2, "0");
    dlg->CancelBtn->click();
  });
  emit Page->grdItems->ButtonClicked(Fields, people);
  EXPECT_EQ(QStringList({"ID>id", "name>name"}), shown);
  EXPECT_EQ("-1#ID#id##0|-1#name#name##0", FieldMap("people.csv"));

  // The callback is armed again because the second press opens a new dialog.
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TMapFieldsDlg*>(modal);
    ASSERT_NE(nullptr, dlg);
    dlg->grdFieldMap->SetCells(1, 2, "0");
    dlg->OKBtn->click();
  });
  emit Page->grdItems->ButtonClicked(Fields, people);
  // Unticking only turns the entry's -1 into 0; its destination name stays in the map.
  EXPECT_EQ("-1#ID#id##0|0#name#name##0", FieldMap("people.csv"));
}
