// The database tree against the throwaway MariaDB.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "MainTestHooks.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UScriptedInteraction.h"
#include "UTableInfo.h"

namespace {

// Runs a database tree view, with its schema combo and popup menu, against real scratch databases.
// Each test starts from a SetUp that fills two databases, connects the factory to the first and
// binds the view to it. Tests then act through the widgets, menu items or view methods, and check
// both what the widgets show and what the server holds. FDb prepares and inspects the databases on
// its own side, while the view works through the connection of FFactory. FAsk supplies scripted
// answers to the view's questions and records their texts.
class DBObjectView : public testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FScratch = FDb.CreateScratchDatabase("tree");
    FOther = FDb.CreateScratchDatabase("tree");
    FDb.Exec("CREATE TABLE " + FScratch + ".orders (id INT PRIMARY KEY, note VARCHAR(20) NOT NULL)");
    // Inside backticks a doubled backtick stands for one, so the table is really called odd`name;
    // drop table orders. Unquoted, such a name would end early and its tail would read as a second
    // statement against orders.
    FDb.Exec("CREATE TABLE " + FScratch + ".`odd``name; drop table orders` (id INT)");
    FDb.Exec("CREATE VIEW " + FScratch + ".big_orders AS SELECT id FROM " + FScratch + ".orders");
    FDb.Exec("CREATE TABLE " + FOther + ".customers (id INT)");
    TUniConnection& c = *FFactory.GetConnection();
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(FScratch);
    c.Connect();
    // Added before the view exists, so the tests can check that the view puts its own items ahead
    // of one already in the menu.
    FPopup.addAction("Import From File");
    FView = std::make_unique<TDBObjectView>(&FTree, &FLabel, &FCombo, QList<QIcon>(), &FPopup, [this] { ++FViewData; });
    FView->Bind(&FFactory);
  }
  // A name stays empty when SetUp ended before creating that database, and then there is nothing
  // to drop.
  void TearDown() override {
    if (!FScratch.empty()) FDb.Exec("DROP DATABASE " + FScratch);
    if (!FOther.empty()) FDb.Exec("DROP DATABASE " + FOther);
  }
  // Index 0 is the Tables folder and 1 the Views folder. The tree must hold its database item, so
  // this cannot be called after Clear.
  QTreeWidgetItem* Folder(int i) { return FTree.topLevelItem(0)->child(i); }
  QStringList Names(QTreeWidgetItem* folder) {
    QStringList names;
    for (int i = 0; i < folder->childCount(); ++i) names << folder->child(i)->text(0);
    return names;
  }
  // Searches both folders for the exact text. An unknown name leaves the current item as it was.
  void Select(const QString& name) {
    for (int f = 0; f < 2; ++f)
      for (int i = 0; i < Folder(f)->childCount(); ++i)
        if (Folder(f)->child(i)->text(0) == name) FTree.setCurrentItem(Folder(f)->child(i));
  }

  TTestMariaDb FDb;
  std::string FScratch, FOther;
  TDBObjectFactory FFactory{"MySQL"};
  QTreeWidget FTree;
  QLabel FLabel;
  QComboBox FCombo;
  QMenu FPopup;
  // Holds pointers to the widgets above. Members are destroyed in reverse order, so declaring it
  // after them makes the view go first.
  std::unique_ptr<TDBObjectView> FView;
  int FViewData = 0;
  TScriptedInteraction FAsk;
  TInteractionScope FAskScope{FAsk};
};

}  // namespace

TEST_F(DBObjectView, BindShowsTheDatabaseItsTablesAndViews) {
  ASSERT_EQ(FTree.topLevelItemCount(), 1);
  EXPECT_EQ(FTree.topLevelItem(0)->text(0).toStdString(), FScratch);
  EXPECT_EQ(Folder(0)->text(0), "Tables");
  EXPECT_EQ(Folder(1)->text(0), "Views");
  EXPECT_EQ(Names(Folder(0)), QStringList({"odd`name; drop table orders", "orders"}));
  EXPECT_EQ(Names(Folder(1)), QStringList({"big_orders"}));
  EXPECT_TRUE(Folder(0)->isExpanded());
  EXPECT_EQ(FCombo.currentText().toStdString(), FScratch);
  EXPECT_TRUE(FCombo.isEnabled());
  QStringList captions;
  for (QAction* a : FPopup.actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"Refresh", "Create Table", "Drop Table", "View Table Struct", "View Table Data",
                                   "Import From File"}));
  // Only the first five items are the view's; the sixth is the fixture's import item.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(FPopup.actions()[i]->isEnabled());
  // Before any selection the table commands are enabled but say what is missing.
  FView->DropTableItem()->trigger();
  FView->ViewStructItem()->trigger();
  EXPECT_EQ(FAsk.Texts(), QStringList({"Please select a table.", "Please select a table."}));
  // A second bind keeps the popup items.
  FView->Bind(&FFactory);
  // Five items of the view plus the import item make 6; adding them again would give 11.
  EXPECT_EQ(FPopup.actions().size(), 6);
}

TEST_F(DBObjectView, SelectionDecidesTheTableCommands) {
  FTree.setCurrentItem(Folder(0));
  EXPECT_FALSE(FView->DropTableItem()->isEnabled());
  EXPECT_EQ(FView->GetSelectedObjectName(), "");
  Select("big_orders");
  EXPECT_FALSE(FView->DropTableItem()->isEnabled());
  EXPECT_FALSE(FView->ViewStructItem()->isEnabled());
  // A view has an object name but is no table, so GetSelectedTable stays empty and the table
  // commands stay disabled.
  EXPECT_EQ(FView->GetSelectedObjectName(), "big_orders");
  EXPECT_EQ(FView->GetSelectedTable(), "");
  Select("orders");
  EXPECT_TRUE(FView->DropTableItem()->isEnabled());
  EXPECT_EQ(FView->GetSelectedTable(), "orders");
  EXPECT_EQ(FView->CurrentTable(), "orders");
  // Double-click and the item call the view-data handler, whatever is selected.
  emit FTree.itemDoubleClicked(Folder(0), 0);
  FView->ViewDataItem()->trigger();
  EXPECT_EQ(FViewData, 2);
}

TEST_F(DBObjectView, DropAsksFirstAndQuotesTheName) {
  Select("odd`name; drop table orders");
  FAsk.Answer(TScriptedInteraction::TKind::OkCancel, false);
  FView->DropTable();
  // information_schema.tables lists views too, so two tables and one view give 3: the refused
  // question dropped nothing.
  EXPECT_EQ(FDb.Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='" + FScratch + "'"), "3");
  FAsk.Answer(TScriptedInteraction::TKind::OkCancel, true);
  FView->DropTable();
  EXPECT_EQ(FAsk.Texts(), QStringList({"Drop table odd`name; drop table orders?",
                                       "Drop table odd`name; drop table orders?"}));
  EXPECT_EQ(Names(Folder(0)), QStringList({"orders"})) << "the tree is refreshed";
  // The table was created empty, so its count is 0; had orders been dropped, the query itself
  // would fail.
  EXPECT_EQ(FDb.Scalar("SELECT COUNT(*) FROM " + FScratch + ".orders"), "0") << "only the named table went";
}

TEST_F(DBObjectView, SchemaChoiceSwitchesTheDatabase) {
  // The change of the combo's text is the only trigger here; tree, connection and CurrentSchema
  // must all follow it.
  FCombo.setCurrentText(QString::fromStdString(FOther));
  EXPECT_EQ(FTree.topLevelItem(0)->text(0).toStdString(), FOther);
  EXPECT_EQ(FFactory.GetConnection()->Database(), FOther);
  EXPECT_EQ(Names(Folder(0)), QStringList({"customers"}));
  EXPECT_EQ(Names(Folder(1)), QStringList());
  EXPECT_EQ(FView->CurrentSchema(), FOther);
}

TEST_F(DBObjectView, StructureGoesToTheReadOnlyDialogAndClearEmptiesAll) {
  std::vector<std::string> columns;
  TScopedMainHooks hooks;
  // Stands in for the structure dialog and collects the field names it would receive. The vector
  // is declared before the hooks scope, so it outlives the handler that refers to it.
  hooks->ShowTableStruct = [&](TTableCreator* creator, TDBDictionary*, const TTableInfo& info) {
    EXPECT_NE(creator, nullptr);
    for (int i = 0; i < info.FieldNames.Count(); ++i) columns.push_back(info.FieldNames[i]);
  };
  Select("orders");
  FView->ViewTableStruct();
  EXPECT_EQ(columns, std::vector<std::string>({"id", "note"}));

  FView->Clear();
  EXPECT_EQ(FTree.topLevelItemCount(), 0);
  EXPECT_EQ(FCombo.count(), 0);
  // The import item at index 5 is left out, as it belongs to the fixture.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(FPopup.actions()[i]->isEnabled());
}

namespace {

QStringList ComboItems(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

}  // namespace

// Refresh reads the schema list again as well as the tables: a schema made
// since appears, the schema shown stays, and a schema shown that has gone
// gives way to another, to which the connection switches.
TEST_F(DBObjectView, RefreshReloadsTheSchemaListAndTheTables) {
  // Created after Bind, so the combo cannot list it until a refresh. TearDown knows just the two
  // fixture databases, so the test drops this one itself.
  const std::string added = FDb.CreateScratchDatabase("tree");
  FDb.Exec("CREATE TABLE " + FScratch + ".made_later (id INT)");
  EXPECT_FALSE(ComboItems(FCombo).contains(QString::fromStdString(added)));
  FView->RefreshItem()->trigger();
  EXPECT_TRUE(ComboItems(FCombo).contains(QString::fromStdString(added)));
  EXPECT_EQ(FCombo.currentText().toStdString(), FScratch);
  EXPECT_EQ(FFactory.GetConnection()->Database(), FScratch);
  EXPECT_EQ(Names(Folder(0)), QStringList({"made_later", "odd`name; drop table orders", "orders"}));

  FCombo.setCurrentText(QString::fromStdString(added));
  ASSERT_EQ(FFactory.GetConnection()->Database(), added);
  // Dropped through FDb while the view's connection still has it as current database, which leaves
  // the view showing a schema that is gone.
  FDb.Exec("DROP DATABASE " + added);
  FView->Refresh();
  EXPECT_FALSE(ComboItems(FCombo).contains(QString::fromStdString(added)));
  // Which schema takes over is left open, so the checks below compare against the combo. It must
  // not be empty, or they could agree on having no schema at all.
  ASSERT_FALSE(FCombo.currentText().isEmpty());
  EXPECT_EQ(FFactory.GetConnection()->Database(), FCombo.currentText().toStdString());
  EXPECT_EQ(FTree.topLevelItem(0)->text(0), FCombo.currentText());
  EXPECT_EQ(FView->CurrentSchema(), FCombo.currentText().toStdString());
}
