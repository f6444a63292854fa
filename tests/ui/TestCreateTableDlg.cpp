// The create-table dialog driven offscreen: it creates a table on the test
// server through the Execute SQL window, reports design faults one at a
// time, follows the field type mode, shows the script, and shows an existing
// table read-only.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <memory>
#include <string>

#include "MainTestHooks.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UCreateTableDlg.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UDestTableCreator.h"
#include "UInterface.h"
#include "UNewTableCreator.h"
#include "UScriptedInteraction.h"
#include "USqlEditor.h"
#include "UStringGrid.h"
#include "USysUtils.h"
#include "UTableCreateExecuteForm.h"
#include "UTableCreator.h"
#include "UTxtSourceOptions.h"
#include "UUniConnection.h"
#include "UiTestHelpers.h"

namespace {

using K = TScriptedInteraction::TKind;

class CreateTableDlgTest : public ::testing::Test {
public:
  void SetUp() override {
    FCreator = TDBObjectFactory::CreateTableCreator("MySQL");
    FDlg.SetTableCreator(FCreator.get());
  }
  // Appends a column row through the insert button and fills it.
  void AddColumn(const QString& name, const QString& type, bool primaryKey = false, bool autoInc = false) {
    FDlg.grdColumns->SetRow(FDlg.grdColumns->RowCount() - 1);
    FDlg.btnInsertColumn->click();
    const int r = FDlg.grdColumns->Row();
    FDlg.grdColumns->SetCells(1, r, name);
    FDlg.grdColumns->SetCells(2, r, type);
    FDlg.grdColumns->SetCells(5, r, primaryKey ? "1" : "0");
    FDlg.grdColumns->SetCells(6, r, autoInc ? "1" : "0");
  }
  void AddIndex(const QString& name, const QString& columns, const QString& kind) {
    FDlg.grdIndexes->SetRow(FDlg.grdIndexes->RowCount() - 1);
    FDlg.btnInsertIndex->click();
    const int r = FDlg.grdIndexes->Row();
    FDlg.grdIndexes->SetCells(1, r, name);
    FDlg.grdIndexes->SetCells(2, r, columns);
    FDlg.grdIndexes->SetCells(3, r, kind);
  }

  TInterfaceHooksScope FHooks;
  TScriptedInteraction FUser;
  TInteractionScope FScope{FUser};
  std::unique_ptr<TTableCreator> FCreator;
  TCreateTableDlg FDlg;
};

// A scratch database and a connected MySQL side on the test server.
class ScratchSide {
public:
  ScratchSide() : FSide("MySQL") {
    FSchema = FChecker.CreateScratchDatabase("ctd");
    TUniConnection& c = *FSide.GetConnection();
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(FSchema);
    c.Connect();
  }
  ~ScratchSide() {
    FSide.GetConnection()->Disconnect();
    FChecker.Exec("drop database `" + FSchema + "`");
  }
  TDBObjectFactory FSide;
  TTestMariaDb FChecker;
  std::string FSchema;
};

}  // namespace

// The object tree's command: the dialog opens empty, the user designs a
// table with two columns and a unique index, OK opens the Execute SQL
// window, Execute creates the table and the dialog reports it.
TEST_F(CreateTableDlgTest, CreatesTheDesignedTableOnTheServer) {
  REQUIRE_TEST_DB();
  ScratchSide db;
  TNewTableCreator command(&db.FSide);
  QString shownName, shownSchema, scriptShown;
  int rowsShown = -1;
  bool schemaVisible = false;
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TCreateTableDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    shownName = dlg->edtTableName->text();
    shownSchema = dlg->cbbSchema->currentText();
    schemaVisible = !dlg->cbbSchema->isHidden();
    rowsShown = dlg->grdColumns->RowCount() - 1;
    dlg->edtTableName->setText("People List");
    dlg->btnInsertColumn->click();
    dlg->grdColumns->SetCells(1, 1, "id");
    dlg->grdColumns->SetCells(2, 1, "bigint");
    dlg->grdColumns->SetCells(5, 1, "1");
    dlg->grdColumns->SetCells(6, 1, "1");
    dlg->btnInsertColumn->click();
    dlg->grdColumns->SetCells(1, 2, "Name");
    dlg->grdColumns->SetCells(2, 2, "varchar(40)");
    dlg->grdColumns->SetCells(3, 2, "n/a");
    dlg->btnInsertIndex->click();
    dlg->grdIndexes->SetCells(1, 1, "ux_name");
    dlg->grdIndexes->SetCells(2, 1, "Name");
    dlg->grdIndexes->SetCells(3, 1, "UNIQUE");
    // The table name as typed is refused; a legal one passes.
    dlg->OKBtn->click();
    ASSERT_TRUE(dlg->isVisible());
    dlg->edtTableName->setText("people");
    WhenModal([&](QWidget* e) {
      auto* exec = qobject_cast<TTableCreateExecuteForm*>(e);
      ASSERT_NE(exec, nullptr);
      scriptShown = exec->edtSql->Text();
      exec->BitBtn1->click();
    });
    dlg->OKBtn->click();
  });
  EXPECT_TRUE(command.Execute());
  EXPECT_EQ(command.GetResultText(), "people");
  EXPECT_EQ(shownName, "");
  EXPECT_EQ(rowsShown, 0);
  EXPECT_TRUE(schemaVisible);
  EXPECT_EQ(shownSchema.toStdString(), db.FSchema);
  EXPECT_TRUE(scriptShown.contains("create table", Qt::CaseInsensitive)) << scriptShown.toStdString();
  ASSERT_EQ(FUser.Texts().size(), 2) << FUser.Texts().join("|").toStdString();
  EXPECT_TRUE(FUser.Texts()[0].startsWith("Table Name can not contain char")) << FUser.Texts()[0].toStdString();
  EXPECT_EQ(FUser.Texts()[1], "Table people created.");
  const auto cols = db.FChecker.Query(
      "select column_name, column_type, column_key, extra, column_default from information_schema.columns "
      "where table_schema='" + db.FSchema + "' and table_name='people' order by ordinal_position");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(*cols[0][0] + " " + *cols[0][1] + " " + *cols[0][2] + " " + *cols[0][3], "id bigint(20) PRI auto_increment");
  EXPECT_EQ(*cols[1][0] + " " + *cols[1][1] + " " + *cols[1][2], "Name varchar(40) UNI");
  EXPECT_EQ(cols[1][4].value_or("NULL"), "'n/a'");
}

// The "Set Target" page's command: the dialog proposes the detected columns
// of a text file under the file's cleaned name; OK and Execute as proposed
// create that table.
TEST_F(CreateTableDlgTest, CreatesTheTableOfATextSourceAsProposed) {
  REQUIRE_TEST_DB();
  ScratchSide db;
  TTempDir dir;
  WriteWholeFile(dir.File("New Customers.csv"), "id,Full Name,id\r\n1,Ann,7\r\n2,Bob,8\r\n");
  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(dir.File("New Customers.csv"));
  source->SetDelimiter(',');
  source->SetQuote('"');
  source->SetHeader(true);
  source->Refresh();
  TDestTableCreator creator(db.FSide);
  creator.TargetSchema = db.FSchema;
  creator.SetSource(source.get());
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TCreateTableDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    WhenModal([](QWidget* e) { qobject_cast<TTableCreateExecuteForm*>(e)->BitBtn1->click(); });
    dlg->OKBtn->click();
  });
  ASSERT_TRUE(creator.Execute());
  EXPECT_EQ(creator.GetResultText(), "new_customers");
  std::string columns;
  for (const auto& row : db.FChecker.Query("select column_name, column_type from information_schema.columns where "
                                           "table_schema='" + db.FSchema + "' and table_name='new_customers' "
                                           "order by ordinal_position"))
    columns += *row[0] + " " + *row[1] + "|";
  EXPECT_EQ(columns, "id bigint(20)|full_name varchar(255)|id_001 bigint(20)|");
}

// Cancelling the Execute SQL window leaves the dialog open and says
// nothing; a script the server refuses goes to the error handling and the
// window stays open.
TEST_F(CreateTableDlgTest, CancelledOrFailedExecutionKeepsTheDialogOpen) {
  REQUIRE_TEST_DB();
  ScratchSide db;
  TNewTableCreator command(&db.FSide);
  bool openAfterCancel = false, execOpenAfterError = false;
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TCreateTableDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->edtTableName->setText("t1");
    dlg->btnInsertColumn->click();
    dlg->grdColumns->SetCells(1, 1, "a");
    dlg->grdColumns->SetCells(2, 1, "int");
    WhenModal([](QWidget* e) { qobject_cast<TTableCreateExecuteForm*>(e)->BitBtn2->click(); });
    dlg->OKBtn->click();
    openAfterCancel = dlg->isVisible();
    WhenModal([&](QWidget* e) {
      auto* exec = qobject_cast<TTableCreateExecuteForm*>(e);
      exec->edtSql->SetText("create tabel t1 (a int)");
      exec->BitBtn1->click();
      execOpenAfterError = exec->isVisible();
      exec->BitBtn2->click();
    });
    dlg->OKBtn->click();
    dlg->CancelBtn->click();
  });
  EXPECT_FALSE(command.Execute());
  EXPECT_TRUE(openAfterCancel);
  EXPECT_TRUE(execOpenAfterError);
  EXPECT_EQ(FUser.Texts(), QStringList()) << FUser.Texts().join("|").toStdString();
  EXPECT_EQ(db.FChecker.Scalar("select count(*) from information_schema.tables where table_schema='" + db.FSchema + "'"),
            "0");
}

// Each design fault is reported alone, with the page and cell concerned.
TEST_F(CreateTableDlgTest, ReportsTheFirstDesignFault) {
  struct Case {
    const char* what;
    std::function<void(CreateTableDlgTest&)> design;
    QString message;
    int page;  // 0 Columns, 1 Indexes
    int row;   // the data row selected (0: none checked)
  };
  auto named = [](std::string table) {
    return [table](CreateTableDlgTest& t) { t.FDlg.edtTableName->setText(QString::fromStdString(table)); };
  };
  const Case cases[] = {
      {"no table name", named("  "), "Please input Table Name", 0, 0},
      {"table name too long", named(std::string(65, 'x')), "Table Name length can not > 64.", 0, 0},
      {"no columns", named("t"), "No Field, Please add", 0, 0},
      {"empty field name",
       [&](CreateTableDlgTest& t) {
         t.FDlg.edtTableName->setText("t");
         t.AddColumn("a", "int");
         t.AddColumn(" ", "int");
       },
       "Please input Field Name, Row: 2", 0, 2},
      {"no data type",
       [&](CreateTableDlgTest& t) {
         t.FDlg.edtTableName->setText("t");
         t.AddColumn("a", "");
       },
       "Please select Data Type, Row: 1", 0, 1},
      {"primary key on a large object",
       [&](CreateTableDlgTest& t) {
         t.FDlg.edtTableName->setText("t");
         t.AddColumn("a", "int");
         t.AddColumn("b", "longtext", true);
       },
       "can not set primary key to data type longtext", 0, 2},
      {"the same name in another case",
       [&](CreateTableDlgTest& t) {
         t.FDlg.edtTableName->setText("t");
         t.AddColumn("id", "int");
         t.AddColumn("x", "int");
         t.AddColumn("ID", "int");
       },
       "Duplicate column name \"ID\" at row 1 and row 3", 0, 3},
      {"index without columns",
       [&](CreateTableDlgTest& t) {
         t.FDlg.edtTableName->setText("t");
         t.AddColumn("a", "int");
         t.AddIndex("ix", " ", "UNIQUE");
       },
       "Please input Columns, Row: 1", 1, 1},
      {"index names in another case",
       [&](CreateTableDlgTest& t) {
         t.FDlg.edtTableName->setText("t");
         t.AddColumn("a", "int");
         t.AddIndex("ix_a", "a", "UNIQUE");
         t.AddIndex("IX_A", "a", "NON_UNIQUE");
       },
       "Duplicate index name \"IX_A\" at row 1 and row 2", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FDlg.LoadColumns();
    FDlg.edtTableName->clear();
    FDlg.pcTable->setCurrentIndex(c.page == 0 ? 1 : 0);
    const qsizetype before = FUser.Texts().size();
    c.design(*this);
    // Looking at the script: the fault is shown in the design view.
    FDlg.cbbChangeView->setCurrentIndex(1);
    EXPECT_FALSE(FDlg.ValidateInput());
    EXPECT_EQ(FDlg.cbbChangeView->currentIndex(), 0);
    EXPECT_FALSE(FDlg.pnlDesign->isHidden());
    EXPECT_TRUE(FDlg.pnlSql->isHidden());
    ASSERT_EQ(FUser.Texts().size(), before + 1);
    EXPECT_EQ(FUser.Texts().last(), c.message);
    if (c.row > 0) {
      EXPECT_EQ(FDlg.pcTable->currentIndex(), c.page);
      EXPECT_EQ((c.page == 0 ? FDlg.grdColumns : FDlg.grdIndexes)->Row(), c.row);
    }
  }
  // The same design with distinct names passes.
  FDlg.LoadColumns();
  FDlg.edtTableName->setText("t");
  AddColumn("id", "int", true, true);
  AddColumn("name", "varchar(20)");
  AddIndex("ix_name", "name", "NON_UNIQUE");
  EXPECT_TRUE(FDlg.ValidateInput());
}

// Loading a source's columns cleans and numbers their names; a field type
// mode overwrites every type, "Auto Detect" restores the loaded ones.
TEST_F(CreateTableDlgTest, FieldTypeModeAndSqlView) {
  TStringList columns{"Id=bigint", "First Name=varchar(255)", "id=", "Born=date"};
  FDlg.SetTableName("My Table");
  FDlg.SetColumnList(&columns);
  FDlg.LoadColumns();
  auto column = [&](int c) {
    QStringList out;
    for (int r = 1; r < FDlg.grdColumns->RowCount(); ++r) out << FDlg.grdColumns->Cells(c, r);
    return out.join("|");
  };
  EXPECT_EQ(FDlg.edtTableName->text(), "my_table");
  EXPECT_EQ(column(1), "id|first_name|id_001|born");
  EXPECT_EQ(column(2), "bigint|varchar(255)|varchar(255)|date");
  EXPECT_EQ(FDlg.cbbFieldTypeMode->currentText(), "Auto Detect");
  QStringList modes;
  for (int i = 0; i < FDlg.cbbFieldTypeMode->count(); ++i) modes << FDlg.cbbFieldTypeMode->itemText(i);
  EXPECT_EQ(modes, QStringList({"Auto Detect", "varchar(255)", "text"}));

  FDlg.cbbFieldTypeMode->setCurrentText("text");
  EXPECT_EQ(column(2), "text|text|text|text");
  FDlg.grdColumns->SetCells(1, 4, "birth");
  FDlg.cbbFieldTypeMode->setCurrentText("Auto Detect");
  EXPECT_EQ(column(2), "bigint|varchar(255)|varchar(255)|");

  // The SQL view shows the creator's script of the design, index included,
  // and switching back loses nothing.
  FDlg.grdColumns->SetCells(2, 4, "date");
  AddIndex("ix_born", "birth", "NON_UNIQUE");
  FDlg.cbbChangeView->setCurrentIndex(1);
  EXPECT_TRUE(FDlg.pnlDesign->isHidden());
  EXPECT_FALSE(FDlg.pnlSql->isHidden());
  const QString sql = FDlg.synSql->Text();
  const QStringList statements = sql.split(";\r\n");
  ASSERT_EQ(statements.size(), 2) << sql.toStdString();
  EXPECT_TRUE(statements[0].endsWith(QString::fromStdString(FCreator->GetTableSuffix()))) << sql.toStdString();
  EXPECT_TRUE(statements[0].contains("`birth` date")) << sql.toStdString();
  EXPECT_EQ(statements[1], "create index `ix_born` on `my_table` (`birth`);");
  FDlg.ResetView();
  EXPECT_FALSE(FDlg.pnlDesign->isHidden());
  EXPECT_EQ(column(1), "id|first_name|id_001|birth");
}

// The structure viewer: an existing table loads with its flags ticked,
// nothing can be changed and OK only closes.
TEST_F(CreateTableDlgTest, ReadOnlyShowsAnExistingTable) {
  REQUIRE_TEST_DB();
  ScratchSide db;
  db.FChecker.Exec("create table `" + db.FSchema +
                   "`.`orders` (Order_Id int not null auto_increment primary key, note varchar(20) default 'x', "
                   "unique key ux_note (note))");
  TDBDictionary& dictionary = *db.FSide.GetDictionary();
  std::unique_ptr<TTableInfo> info = dictionary.GetTableInfo(db.FSchema, "orders");
  FDlg.SetDictionary(&dictionary);
  FDlg.LoadTableStruct(*info);
  FDlg.SetReadOnly();
  EXPECT_EQ(FDlg.edtTableName->text(), "orders");
  EXPECT_EQ(FDlg.cbbSchema->currentText().toStdString(), db.FSchema);
  EXPECT_EQ(FDlg.grdColumns->Cells(1, 1), "order_id");
  EXPECT_EQ(FDlg.grdColumns->Cells(4, 1), "1");  // not null
  EXPECT_EQ(FDlg.grdColumns->Cells(5, 1), "1");  // primary key
  EXPECT_EQ(FDlg.grdColumns->Cells(6, 1), "1");  // auto increment
  EXPECT_EQ(FDlg.grdColumns->Cells(5, 2), "0");
  EXPECT_EQ(FDlg.grdIndexes->Cells(1, 1), "ux_note");
  EXPECT_EQ(FDlg.grdIndexes->Cells(3, 1), "UNIQUE");
  EXPECT_FALSE(FDlg.edtTableName->isEnabled());
  EXPECT_FALSE(FDlg.cbbSchema->isEnabled());
  EXPECT_TRUE(FDlg.CancelBtn->isHidden());
  EXPECT_TRUE(FDlg.btnInsertColumn->isHidden());
  EXPECT_EQ(FDlg.grdColumns->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(FDlg.grdColumns->item(0, 4)->flags() & Qt::ItemIsUserCheckable);

  WhenModal([](QWidget* w) { qobject_cast<TCreateTableDlg*>(w)->OKBtn->click(); });
  EXPECT_FALSE(FDlg.ShowModal());
  EXPECT_EQ(FUser.Shown().size(), 0u);
}

// The row buttons insert below the current row and delete the current one.
TEST_F(CreateTableDlgTest, RowButtons) {
  FDlg.LoadColumns();
  FDlg.btnDeleteColumn->click();  // no rows: nothing happens
  EXPECT_EQ(FUser.Shown().size(), 0u);
  AddColumn("a", "int");
  AddColumn("c", "int");
  FDlg.grdColumns->SetRow(1);
  FDlg.btnInsertColumn->click();
  FDlg.grdColumns->SetCells(1, FDlg.grdColumns->Row(), "b");
  EXPECT_EQ(FDlg.grdColumns->Cells(1, 1) + FDlg.grdColumns->Cells(1, 2) + FDlg.grdColumns->Cells(1, 3), "abc");
  EXPECT_EQ(FDlg.grdColumns->Cells(4, 2), "0");
  FDlg.grdColumns->SetRow(1);
  FDlg.btnDeleteColumn->click();
  EXPECT_EQ(FDlg.grdColumns->RowCount(), 3);
  EXPECT_EQ(FDlg.grdColumns->Cells(1, 1) + FDlg.grdColumns->Cells(1, 2), "bc");
  FDlg.grdColumns->setCurrentCell(-1, -1);
  FDlg.btnDeleteColumn->click();
  EXPECT_EQ(FUser.Texts(), QStringList({"Please select the COLUMN you want to delete."}));
  EXPECT_EQ(FDlg.grdColumns->RowCount(), 3);
}

// Tab walks the form as it reads: the names, the grid and then its buttons,
// the bottom row from left to right.
TEST_F(CreateTableDlgTest, TabOrderFollowsTheLayout) {
  FDlg.show();
  // The widgets Tab reaches, in order, from the dialog round to it again.
  auto chain = [this] {
    QStringList names;
    for (QWidget* w = FDlg.nextInFocusChain(); w != &FDlg; w = w->nextInFocusChain())
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
        names << w->objectName();
    return names.join(' ').toStdString();
  };
  EXPECT_EQ(chain(), "cbbSchema edtTableName cbbFieldTypeMode qt_tabwidget_tabbar grdColumns btnInsertColumn "
                     "btnDeleteColumn cbbChangeView OKBtn CancelBtn");
  FDlg.pcTable->setCurrentWidget(FDlg.tsIndexes);
  EXPECT_EQ(chain(), "cbbSchema edtTableName cbbFieldTypeMode qt_tabwidget_tabbar grdIndexes btnInsertIndex "
                     "btnDeleteIndex cbbChangeView OKBtn CancelBtn");
}
