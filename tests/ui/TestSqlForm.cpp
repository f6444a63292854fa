// The SQL window against the throwaway MariaDB: query or script, DEFINE
// values and parameters, progress and errors of scripts, Stop, SQL files,
// and cell edits through the field editors applied with Post.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTest>
#include <QToolButton>

#include "SqlTestDb.h"
#include "UAppHooks.h"
#include "UCommonFieldEditForm.h"
#include "UDBGrid.h"
#include "UDBNavigator.h"
#include "UDefinedValuesParser.h"
#include "UMDIPager.h"
#include "UMemoDBViewForm.h"
#include "UMRUListFileStore.h"
#include "UScriptedInteraction.h"
#include "USqlEditor.h"
#include "USqlForm.h"
#include "USqlMruList.h"
#include "UStringEditor.h"
#include "UUniQuery.h"
#include "UiTestHelpers.h"

using TKind = TScriptedInteraction::TKind;

namespace {

struct SqlFormTest : ::testing::Test {
  void SetUp() override {
    REQUIRE_TEST_DB();
    Db = std::make_unique<TSqlTestDb>("sqlf");
    Form = std::make_unique<TSqlForm>();
    Form->resize(800, 600);
    Form->SetConnection(&Db->Factory());
  }
  void Run(const std::string& sql) {
    Form->SetSql(sql);
    Form->actRunSqlExecute();
  }
  QString Info() const { return Form->memInfo->toPlainText(); }
  bool InfoIsRed() const { return Form->memInfo->palette().color(QPalette::Text) == QColor(Qt::red); }

  TScriptedInteraction User;
  TInteractionScope Scope{User};
  std::unique_ptr<TSqlTestDb> Db;
  std::unique_ptr<TSqlForm> Form;
  TScopedAppHooks FHooks;  // last: the pumps it holds go before the form
};

}  // namespace

TEST_F(SqlFormTest, ASelectWithBlanksInFrontRunsAsAQueryWithItsRecordCount) {
  Db->Exec("create table t (id int primary key, name varchar(10), price decimal(8,3))");
  Db->Exec("insert into t values (1, 'a', 1.500), (2, 'b', 2), (3, 'c', null)");
  Run("  SELECT * from t order by id");
  ASSERT_TRUE(Form->ShowsGrid());
  EXPECT_EQ(Form->SqlGrid->model()->rowCount(), 3);
  // Decimals as the server returns them, with their scale.
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 2).data().toString(), "1.500");
  EXPECT_EQ(Form->SqlGrid->model()->index(1, 2).data().toString(), "2.000");
  EXPECT_TRUE(QRegularExpression("^3 record\\(s\\), \\d+\\.\\d{3} second\\(s\\)$")
                  .match(Form->SqlStatusBar->currentMessage()).hasMatch())
      << Form->SqlStatusBar->currentMessage().toStdString();
  // Two selects cannot be counted, nor can a pivot: no record count in the status.
  for (const char* sql : {"select * from t where id in (select id from t)", "select name as ' pivot' from t"}) {
    Run(sql);
    ASSERT_TRUE(Form->ShowsGrid()) << sql;
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{3} second\\(s\\)$").match(Form->SqlStatusBar->currentMessage()).hasMatch())
        << sql << ": " << Form->SqlStatusBar->currentMessage().toStdString();
  }
}

TEST_F(SqlFormTest, ACommonTableExpressionRunsAsAScriptAndAQueryErrorIsShownInRed) {
  Db->Exec("create table t (id int)");
  // Two statements: only a script runs them both.
  Run("with x as (select 1 as id) select id from x; insert into t values (5)");
  EXPECT_FALSE(Form->ShowsGrid());
  EXPECT_EQ(Db->Scalar("select count(*) from t"), "1");
  EXPECT_TRUE(Info().startsWith("1 Affected\n")) << Info().toStdString();
  EXPECT_FALSE(InfoIsRed());
  // A script whose last statement returns rows shows them.
  Run("insert into t values (6); with x as (select 2 as id) select id from x");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "2");
  EXPECT_EQ(Db->Scalar("select count(*) from t"), "2");
  Run("select * from no_such_table");
  EXPECT_FALSE(Form->ShowsGrid());
  EXPECT_TRUE(Info().contains("no_such_table")) << Info().toStdString();
  EXPECT_FALSE(Info().contains("Executing..."));
  EXPECT_TRUE(InfoIsRed());
}

TEST_F(SqlFormTest, ALongScriptReportsEveryThousandRowsAndTheTotal) {
  Db->Exec("create table t (id int)");
  std::string script;
  for (int i = 1; i <= 2500; ++i) script += "insert into t values (" + std::to_string(i) + ");\n";
  // The window breathes before the first statement and after every one;
  // the message area shows the count at every thousand rows.
  QStringList shown;
  int breaths = 0;
  AppHooks().ProcessMessages = [&] {
    ++breaths;
    if (shown.isEmpty() || shown.back() != Info()) shown << Info();
  };
  auto prepared = [&] {
    TUniQuery s(&Db->Connection());
    s.SetSQL("show session status like 'Com_stmt_prepare'");
    s.Open();
    return s.Fields(1).AsInteger();
  };
  Run("select * from t");  // a query before it reads through a prepared cursor
  const int64_t preparedBefore = prepared();
  Run(script);
  EXPECT_EQ(shown, (QStringList{"Executing...", "Executing... 1000 Affected", "Executing... 2000 Affected"}));
  EXPECT_EQ(breaths, 2501);
  // The script's statements run as text, not each prepared first.
  EXPECT_EQ(prepared(), preparedBefore);
  const QStringList lines = Info().split('\n');
  ASSERT_EQ(lines.size(), 2) << Info().toStdString();
  EXPECT_EQ(lines[0], "2500 Affected");
  EXPECT_TRUE(QRegularExpression("^[0-9.e+-]+ seconds\\. $").match(lines[1]).hasMatch()) << lines[1].toStdString();
  EXPECT_EQ(Form->AffectedTotal(), 2500);
  EXPECT_EQ(Db->Scalar("select count(*) from t"), "2500");
}

TEST_F(SqlFormTest, AFailingStatementStopsTheScriptInRedAndEarlierOnesStayDone) {
  Db->Exec("create table t (id int primary key)");
  Run("insert into t values (1);\ninsert into t values (1);\ninsert into t values (3);");
  EXPECT_TRUE(InfoIsRed());
  EXPECT_TRUE(Info().contains("Duplicate entry '1'")) << Info().toStdString();
  EXPECT_TRUE(Info().contains("1 Affected"));
  EXPECT_EQ(Db->Scalar("select group_concat(id) from t"), "1");
  // The next run starts black again.
  Run("insert into t values (4)");
  EXPECT_FALSE(InfoIsRed());
}

// Stop pressed while a statement runs reaches the window at the next breath,
// after that statement: the script ends there and says so.
TEST_F(SqlFormTest, StopEndsAScriptAfterTheStatementUnderWay) {
  Db->Exec("create table t (id int)");
  std::string script;
  for (int i = 1; i <= 5; ++i) script += "insert into t values (" + std::to_string(i) + ");\n";
  QStringList rowsAtBreath;
  bool stopEnabled = true, runDisabled = true;
  int breaths = 0;
  AppHooks().ProcessMessages = [&] {
    ++breaths;
    stopEnabled = stopEnabled && Form->tbBreak->isEnabled();
    runDisabled = runDisabled && !Form->tbRun->isEnabled();
    rowsAtBreath << QString::fromStdString(Db->Scalar("select count(*) from t"));
    // The click comes while the second statement runs: it waits in the queue.
    if (breaths == 2) {
      QMetaObject::invokeMethod(Form->tbBreak, &QToolButton::click, Qt::QueuedConnection);
      return;
    }
    QApplication::processEvents();
  };
  Run(script);
  EXPECT_TRUE(stopEnabled);
  EXPECT_TRUE(runDisabled);
  EXPECT_EQ(rowsAtBreath, QStringList({"0", "1", "2"}));
  EXPECT_FALSE(Form->tbBreak->isEnabled());
  EXPECT_TRUE(Form->tbRun->isEnabled());
  EXPECT_FALSE(Form->Running());
  EXPECT_EQ(Db->Scalar("select group_concat(id order by id) from t"), "1,2");
  EXPECT_TRUE(Info().contains("Stopped: 2 of 5 statements ran.")) << Info().toStdString();
  EXPECT_TRUE(Info().contains("2 Affected")) << Info().toStdString();
  EXPECT_FALSE(InfoIsRed());  // the user's own Stop is no error
  EXPECT_EQ(Form->SqlStatusBar->currentMessage(), "Stopped: 2 of 5 statements ran.");
  // The next run goes to its end.
  AppHooks().ProcessMessages = nullptr;
  Run("insert into t values (6); insert into t values (7)");
  EXPECT_FALSE(Info().contains("Stopped")) << Info().toStdString();
  EXPECT_FALSE(Form->SqlStatusBar->currentMessage().contains("Stopped"));
  EXPECT_EQ(Db->Scalar("select count(*) from t"), "4");
}

// A stopped script whose last statement was a select shows its rows; the
// status says that it was stopped, and the timing does not replace it.
TEST_F(SqlFormTest, AStoppedScriptOfSelectsSaysSoOverItsRows) {
  int breaths = 0;
  AppHooks().ProcessMessages = [&] {
    if (++breaths == 2) {
      QMetaObject::invokeMethod(Form->tbBreak, &QToolButton::click, Qt::QueuedConnection);
      return;
    }
    QApplication::processEvents();
  };
  Run("select 1 as n; select 2 as n; select 3 as n; select 4 as n; select 5 as n;");
  AppHooks().ProcessMessages = nullptr;
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "2");
  EXPECT_TRUE(QRegularExpression("^Stopped: 2 of 5 statements ran\\. \\d+\\.\\d{3} second\\(s\\)$")
                  .match(Form->SqlStatusBar->currentMessage()).hasMatch())
      << Form->SqlStatusBar->currentMessage().toStdString();
  // Run to its end, the same script says nothing of a stop.
  Run("select 1 as n; select 2 as n;");
  ASSERT_TRUE(Form->ShowsGrid());
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{3} second\\(s\\)$").match(Form->SqlStatusBar->currentMessage()).hasMatch())
      << Form->SqlStatusBar->currentMessage().toStdString();
}

// A query may end in ";", blanks and comments, and still gets its record
// count; a count the server refuses for any reason leaves the query to run
// without one; a text of several statements runs as a script.
TEST_F(SqlFormTest, AQueryEndingInASemicolonOrACommentRunsWithItsCount) {
  Db->Exec("create table orders (order_id int primary key, customer varchar(10))");
  Db->Exec("insert into orders values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f'), (7, 'g')");
  const QRegularExpression counted("^5 record\\(s\\), \\d+\\.\\d{3} second\\(s\\)$");
  for (const char* sql : {"select * from orders where order_id <= 5 order by order_id;",
                          "select * from orders where order_id <= 5 order by order_id ;; \n",
                          "select * from orders where order_id <= 5 order by order_id; -- the first five",
                          "select * from orders where order_id <= 5 # the first five\n order by order_id /* end */;"}) {
    Run(sql);
    ASSERT_TRUE(Form->ShowsGrid()) << sql << ": " << Info().toStdString();
    EXPECT_FALSE(InfoIsRed()) << sql;
    EXPECT_EQ(Form->SqlGrid->model()->rowCount(), 5) << sql;
    EXPECT_EQ(Form->SqlGrid->model()->index(4, 1).data().toString(), "e") << sql;
    EXPECT_TRUE(counted.match(Form->SqlStatusBar->currentMessage()).hasMatch())
        << sql << ": " << Form->SqlStatusBar->currentMessage().toStdString();
  }
  // A derived table may not hold two columns of one name: the count fails,
  // the query alone does not.
  Run("select order_id, order_id from orders where order_id < 3;");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_FALSE(InfoIsRed());
  EXPECT_EQ(Form->SqlGrid->model()->rowCount(), 2);
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{3} second\\(s\\)$").match(Form->SqlStatusBar->currentMessage()).hasMatch())
      << Form->SqlStatusBar->currentMessage().toStdString();
  // A query that fails on its own still says why.
  Run("select * from no_such_table;");
  EXPECT_FALSE(Form->ShowsGrid());
  EXPECT_TRUE(InfoIsRed());
  EXPECT_TRUE(Info().contains("no_such_table")) << Info().toStdString();
  // Two queries: a script, whose last rows are shown.
  Run("select * from orders; select customer from orders where order_id = 2;");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_FALSE(InfoIsRed());
  ASSERT_EQ(Form->SqlGrid->model()->rowCount(), 1);
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "b");
  Run("update orders set customer = 'z' where order_id = 7; select customer from orders where order_id = 7");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "z");
}

// After a run that made, dropped or renamed a schema or table the window's
// owner hears of it; after any other run it does not.
TEST_F(SqlFormTest, ARunThatChangesSchemasOrTablesIsReported) {
  int reports = 0;
  Form->SetCatalogChangedHandler([&] { ++reports; });
  const struct {
    const char* Sql;
    int Reports;
  } cases[] = {
      {"create table t (id int)", 1},
      {"insert into t values (1); select * from t", 0},
      {"select * from t;", 0},
      {"create temporary table tmp (id int); drop temporary table tmp", 0},
      {"rename table t to t2;", 1},
      {"insert into t2 values (2);\nCREATE OR REPLACE VIEW v AS select id from t2", 1},
      {"drop view v; drop table t2", 1},
      {"create index i on no_such_table (id)", 0},
      // The first statement ran before the second failed.
      {"create table t3 (id int); insert into no_such_table values (1)", 1},
  };
  for (const auto& c : cases) {
    reports = 0;
    Run(c.Sql);
    EXPECT_EQ(reports, c.Reports) << c.Sql << ": " << Info().toStdString();
  }
  EXPECT_EQ(Db->Scalar("select group_concat(table_name) from information_schema.tables where table_schema = "
                       "database()"),
            "t3");
}

TEST_F(SqlFormTest, DefinedValuesAreSubstitutedAndTheirLinesDoNotRun) {
  Db->Exec("create table customers (id int, name varchar(10))");
  Db->Exec("create table customers2 (id int, name varchar(10))");
  Db->Exec("insert into customers values (1, 'one')");
  Db->Exec("insert into customers2 values (2, 'two')");
  Run("DEFINE tbl = customers\nselect * from &&tbl");
  ASSERT_TRUE(Form->ShowsGrid());
  EXPECT_EQ(Form->Query().Query().SQL(), "select * from customers");
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 1).data().toString(), "one");
  // A longer name is not taken for a shorter one, wherever it is defined.
  Run("select * from &&tbl2 where name <> '&&x'\n  define tbl=customers  tbl2=customers2 x");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->Query().Query().SQL(), "select * from customers2 where name <> ''\n");
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 1).data().toString(), "two");
}

TEST_F(SqlFormTest, ATextOverTwoLinesIsStoredWithItsOwnLineBreak) {
  Db->Exec("create table t (id int, s varchar(20))");
  Run("insert into t values (1, 'two\nlines');\ninsert into t values (2, 'cr\r\nlf')");
  Run("DEFINE n = 3\ninsert into t values (&&n, 'x\ny')");
  EXPECT_EQ(Db->Scalar("select group_concat(hex(s) order by id) from t"), "74776F0A6C696E6573,63720D0A6C66,780A79");
}

TEST_F(SqlFormTest, ParameterValuesGoToTheQueryAsParameters) {
  Db->Exec("create table t (id int, name varchar(20))");
  Db->Exec("insert into t values (1, 'one'), (2, ''), (3, 'x'' or ''1''=''1')");
  User.Answer(TKind::Input, true, "x' or '1'='1");
  Run("select id from t where name = :name");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->Query().Query().SQL(), "select id from t where name = :name");
  ASSERT_EQ(Form->SqlGrid->model()->rowCount(), 1);
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "3");
  ASSERT_FALSE(User.Shown().empty());
  EXPECT_EQ(User.Shown().back().Caption, "Set Value");
  EXPECT_EQ(User.Shown().back().Text, "Enter value for \"name\"");
  // Cancelled: the empty value.
  User.Answer(TKind::Input, false);
  Run("select id from t where name = :name");
  ASSERT_EQ(Form->SqlGrid->model()->rowCount(), 1);
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "2");
}

// A query runs in the session of the tab's other statements: it sees their
// user variables and temporary tables.
TEST_F(SqlFormTest, AQuerySeesTheVariablesAndTemporaryTablesOfTheTab) {
  Run("set @a = 5");
  Run("select @a");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->SqlGrid->model()->index(0, 0).data().toString(), "5");
  Run("create temporary table tmp (id int primary key, s varchar(10))");
  Run("insert into tmp values (1, 'one'), (2, 'two')");
  Run("select * from tmp order by id");
  ASSERT_TRUE(Form->ShowsGrid()) << Info().toStdString();
  EXPECT_EQ(Form->SqlGrid->model()->rowCount(), 2);
  EXPECT_EQ(Form->SqlGrid->model()->index(1, 1).data().toString(), "two");
}

// A cell changed in a result that is still being read is written by Post,
// and the rest of the rows still come.
TEST_F(SqlFormTest, PostWritesACachedEditWhileTheResultIsOpen) {
  Db->Exec("create table t (id int primary key, name varchar(10))");
  Db->Exec("insert into t select seq, concat('n', seq) from seq_1_to_500");
  Run("select * from t order by id");
  ASSERT_TRUE(Form->ShowsGrid());
  TQueryDataSet& ds = Form->Query();
  ASSERT_FALSE(ds.AllFetched());
  QAbstractItemModel* model = Form->SqlGrid->model();
  ASSERT_TRUE(model->setData(model->index(2, 1), QString("edited")));
  EXPECT_EQ(Db->Scalar("select name from t where id = 3"), "n3");
  Form->dbnvgr1->Button(TDBNavigator::nbPost)->click();
  EXPECT_EQ(Db->Scalar("select name from t where id = 3"), "edited");
  EXPECT_FALSE(ds.AllFetched());
  ds.Last();
  EXPECT_EQ(ds.RowCount(), 500);
  EXPECT_EQ(ds.Value(499, 1), "n500");
  EXPECT_EQ(ds.Value(2, 1), "edited");
}

// A post the database refuses says so on the grid's own line, in view with
// the grid; the refused value stays pending to be put right. A later post
// that succeeds, or Cancel, clears the line and the status.
TEST_F(SqlFormTest, ARefusedPostSaysSoOnTheGridUntilAPostSucceeds) {
  Db->Exec("create table t (id int primary key, code varchar(3) not null)");
  Db->Exec("insert into t values (1, 'a'), (2, 'b')");
  Run("select * from t order by id");
  ASSERT_TRUE(Form->ShowsGrid());
  EXPECT_TRUE(Form->lblGridError->isHidden());
  QAbstractItemModel* model = Form->SqlGrid->model();
  QToolButton* post = Form->dbnvgr1->Button(TDBNavigator::nbPost);
  // A key that is taken: refused.
  ASSERT_TRUE(model->setData(model->index(1, 0), QString("1")));
  post->click();
  EXPECT_FALSE(Form->lblGridError->isHidden());
  EXPECT_TRUE(Form->lblGridError->text().startsWith("Not saved: ")) << Form->lblGridError->text().toStdString();
  EXPECT_TRUE(Form->lblGridError->text().contains("Duplicate entry '1'")) << Form->lblGridError->text().toStdString();
  EXPECT_TRUE(Form->ShowsGrid());
  EXPECT_EQ(Db->Scalar("select group_concat(id order by id) from t"), "1,2");
  EXPECT_TRUE(Form->Query().UpdatesPending());
  EXPECT_TRUE(post->isEnabled());
  // Put right and posted again: written, and the refusal is gone.
  ASSERT_TRUE(model->setData(model->index(1, 0), QString("3")));
  post->click();
  EXPECT_EQ(Db->Scalar("select group_concat(id order by id) from t"), "1,3");
  EXPECT_TRUE(Form->lblGridError->isHidden());
  EXPECT_FALSE(Form->SqlStatusBar->currentMessage().contains("Duplicate"));
  // Refused again, then cancelled: the value as stored shows, the line goes.
  ASSERT_TRUE(model->setData(model->index(0, 1), QString("toolong")));
  post->click();
  ASSERT_FALSE(Form->lblGridError->isHidden());
  Form->dbnvgr1->Button(TDBNavigator::nbCancel)->click();
  EXPECT_TRUE(Form->lblGridError->isHidden());
  EXPECT_EQ(model->index(0, 1).data().toString(), "a");
  EXPECT_FALSE(Form->Query().UpdatesPending());
  // A new run starts without it.
  ASSERT_TRUE(model->setData(model->index(0, 0), QString("3")));
  post->click();
  ASSERT_FALSE(Form->lblGridError->isHidden());
  Run("select * from t order by id");
  EXPECT_TRUE(Form->lblGridError->isHidden());
}

TEST_F(SqlFormTest, AMemoCellEditedInTheStringEditorIsWrittenByPost) {
  Db->Exec("create table t (id int primary key, memo text)");
  Db->Exec("insert into t values (1, 'first'), (2, 'second')");
  Run("select * from t order by id");
  ASSERT_TRUE(Form->ShowsGrid());
  Form->SqlGrid->setCurrentIndex(Form->SqlGrid->model()->index(1, 1));
  QString caption;
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TCommonFieldEditForm*>(w);
    ASSERT_NE(form, nullptr);
    caption = form->windowTitle();
    auto* page = qobject_cast<TMemoDBViewForm*>(form->CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->DBMemo->toPlainText(), "second");
    page->DBMemo->setPlainText("second, edited\nover two lines");
    form->accept();
  });
  User.AnswerYes();  // Save Changes?
  Form->SqlGridCellClick(1);
  EXPECT_EQ(caption, "Column: memo");
  EXPECT_EQ(User.Shown().back().Text, "Save Changes?");
  EXPECT_EQ(User.Shown().back().Caption, "Save");
  EXPECT_EQ(Db->Scalar("select memo from t where id = 2"), "second");
  EXPECT_TRUE(Form->dbnvgr1->Button(TDBNavigator::nbPost)->isEnabled());
  Form->dbnvgr1->Button(TDBNavigator::nbPost)->click();
  EXPECT_EQ(Db->Scalar("select memo from t where id = 2"), "second, edited\nover two lines");
  EXPECT_EQ(Db->Scalar("select memo from t where id = 1"), "first");
}

TEST_F(SqlFormTest, ACellEditorOpenedAndLeftUnchangedChangesNothing) {
  Db->Exec("create table t (id int primary key, name varchar(10), note varchar(10), memo text, ml text, bin binary(4))");
  Db->Exec("insert into t values (1, null, 'kept', repeat('m', 40000), 'two\\nlines\\r\\nthree', unhex('FF00FE01'))");
  Run("select * from t");
  ASSERT_TRUE(Form->ShowsGrid());
  Form->show();
  for (int column : {1, 2, 3, 4, 5}) {
    const QModelIndex cell = Form->SqlGrid->model()->index(0, column);
    Form->SqlGrid->setCurrentIndex(cell);
    Form->SqlGrid->edit(cell);
    ASSERT_NE(Form->SqlGrid->indexWidget(cell), nullptr) << column;
    // Moving on commits what the editor holds.
    Form->SqlGrid->setCurrentIndex(Form->SqlGrid->model()->index(0, 0));
    EXPECT_EQ(Form->SqlGrid->indexWidget(cell), nullptr) << column;
  }
  EXPECT_FALSE(Form->Query().UpdatesPending());
  EXPECT_TRUE(Form->Query().IsNull(0, 1));
  Form->dbnvgr1->Button(TDBNavigator::nbPost)->click();
  EXPECT_EQ(Db->Scalar("select concat_ws('|', coalesce(name, 'NULL'), note, length(memo), hex(ml), hex(bin)) from t"),
            "NULL|kept|40000|74776F0A6C696E65730D0A7468726565|FF00FE01");
}

TEST_F(SqlFormTest, AMemoEditKeepsTheLineBreaksOfTheValue) {
  Db->Exec("create table t (id int primary key, memo text)");
  Db->Exec("insert into t values (1, 'one\\r\\ntwo'), (2, 'one\\ntwo')");
  Run("select * from t order by id");
  for (int row : {0, 1}) {
    Form->SqlGrid->setCurrentIndex(Form->SqlGrid->model()->index(row, 1));
    WhenModal([&](QWidget* w) {
      auto* form = qobject_cast<TCommonFieldEditForm*>(w);
      ASSERT_NE(form, nullptr);
      auto* page = qobject_cast<TMemoDBViewForm*>(form->CurrentPage());
      page->DBMemo->moveCursor(QTextCursor::End);
      page->DBMemo->insertPlainText("\nthree");
      form->accept();
    });
    User.AnswerYes();
    Form->SqlGridCellClick(1);
  }
  Form->dbnvgr1->Button(TDBNavigator::nbPost)->click();
  EXPECT_EQ(Db->Scalar("select group_concat(hex(memo) order by id) from t"),
            "6F6E650D0A74776F0D0A7468726565,6F6E650A74776F0A7468726565");
}

TEST_F(SqlFormTest, NextInTheEditWindowAsksBeforeMovingAndAReadOnlyFieldCannotBeLoaded) {
  Db->Exec("create table t (id int primary key, memo text)");
  Db->Exec("insert into t values (1, 'a'), (2, 'b')");
  Run("select * from t order by id");
  Form->SqlGrid->setCurrentIndex(Form->SqlGrid->model()->index(0, 1));
  QString afterNext;
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TCommonFieldEditForm*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->actPrior->isEnabled());
    EXPECT_TRUE(form->actNext->isEnabled());
    EXPECT_TRUE(form->acLoad->isEnabled());
    auto* page = qobject_cast<TMemoDBViewForm*>(form->CurrentPage());
    page->DBMemo->setPlainText("a2");
    form->actNext->trigger();
    afterNext = page->DBMemo->toPlainText();
    EXPECT_TRUE(form->actPrior->isEnabled());
    EXPECT_FALSE(form->actNext->isEnabled());
    form->reject();
  });
  User.AnswerNo();  // Save Changes? on Next
  Form->mniEditCellClick();
  EXPECT_EQ(User.Texts(), QStringList{"Save Changes?"});
  EXPECT_EQ(afterNext, "b");
  EXPECT_EQ(Form->Query().Value(0, 1), "a");
  EXPECT_FALSE(Form->Query().UpdatesPending());

  Run("select t.memo from t join t u on u.id = t.id");
  Form->SqlGrid->setCurrentIndex(Form->SqlGrid->model()->index(0, 0));
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TCommonFieldEditForm*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Column: memo  (ReadOnly)");
    EXPECT_FALSE(form->acLoad->isEnabled());
    form->reject();
  });
  Form->mniEditCellClick();
}

TEST_F(SqlFormTest, ADateEditIsWrittenAtOnce) {
  Db->Exec("create table t (id int primary key, d datetime)");
  Db->Exec("insert into t values (1, '2024-01-31 10:20:30')");
  Run("select * from t");
  Form->SqlGrid->setCurrentIndex(Form->SqlGrid->model()->index(0, 1));
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TCommonFieldEditForm*>(w);
    ASSERT_NE(form, nullptr);
    auto* edit = form->findChild<QDateTimeEdit*>("DateTimePicker");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->dateTime(), QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
    edit->setDateTime(QDateTime(QDate(2025, 2, 28), QTime(23, 59, 58)));
    form->accept();
  });
  User.AnswerYes();
  Form->mniEditCellClick();
  EXPECT_EQ(Db->Scalar("select d from t"), "2025-02-28 23:59:58");
}

TEST_F(SqlFormTest, TheGridFontChosenSizesItsRows) {
  Run("select 'Tall text' as t");
  ASSERT_TRUE(Form->ShowsGrid());
  QFont big = Form->SqlGrid->font();
  big.setPointSize(big.pointSize() * 3);
  User.Answer(TKind::Font, true, big.toString());
  Form->pmGrid->findChild<QAction*>("Font1")->trigger();
  EXPECT_EQ(Form->SqlGrid->font().pointSize(), big.pointSize());
  EXPECT_GE(Form->SqlGrid->rowHeight(0), QFontMetrics(big).height());
}

TEST_F(SqlFormTest, TheEditorsPopupEditsTheText) {
  Form->show();
  Form->SetSql("select 1");
  // The popup as a right click opens it, then one of its items.
  auto popup = [&] {
    const QPoint at(20, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, Form->edtSql->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Form->edtSql->viewport(), &click);
    const bool shown = Form->pmEdit->isVisible();
    Form->pmEdit->hide();
    return shown;
  };
  auto pick = [&](int i) {
    popup();
    QAction* a = Form->pmEdit->actions()[i];
    const bool enabled = a->isEnabled();
    a->trigger();
    return enabled;
  };
  ASSERT_TRUE(popup());
  QStringList texts;
  for (QAction* a : Form->pmEdit->actions()) texts << a->text();
  EXPECT_EQ(texts.join('|'), "Cut|Copy|Paste|Undo|Select All");
  EXPECT_FALSE(pick(0));  // nothing selected to cut
  EXPECT_EQ(Form->edtSql->Text(), "select 1");
  pick(4);
  EXPECT_TRUE(pick(0));
  EXPECT_EQ(Form->edtSql->Text(), "");
  pick(2);
  pick(2);
  EXPECT_EQ(Form->edtSql->Text(), "select 1select 1");
  EXPECT_TRUE(pick(3));
  EXPECT_EQ(Form->edtSql->Text(), "select 1");
}

TEST_F(SqlFormTest, SqlFilesAreSavedLoadedAndRemembered) {
  TTempDir dir;
  const QString file = QString::fromStdString(dir.File("q.sql"));
  Form->SetSql("select 1;\n-- ünïcode");
  User.Answer(TKind::SaveFile, true, file);
  Form->tbSaveClick();
  EXPECT_EQ(ReadWholeFile(file.toStdString()), "select 1;\n-- ünïcode");
  EXPECT_EQ(User.Shown().back().Text, "Sql File \"" + file + "\" Saved");
  EXPECT_EQ(User.Shown()[0].Detail, "Sql file (*.sql)|*.sql");
  Form->actClearExecute();
  EXPECT_TRUE(Form->edtSql->Text().isEmpty());
  // An empty editor is not saved.
  Form->tbSaveClick();
  EXPECT_EQ(User.Shown().size(), 2u);
  User.Answer(TKind::OpenFile, true, file);
  Form->tbLoadClick();
  EXPECT_EQ(Form->edtSql->Text(), "select 1;\n-- ünïcode");
  TMRUListFileStore mru(TSqlMruList::FileName(), TSqlMruList::MaxCount);
  ASSERT_GE(mru.Count(), 1);
  EXPECT_EQ(mru.GetItem(0), file.toStdString());
  EXPECT_FALSE(mru.Count() > 1 && mru.GetItem(1) == file.toStdString());
}

TEST_F(SqlFormTest, TheFormLivesInATabOfThePager) {
  QWidget owner;
  auto* tabs = new QTabWidget(&owner);
  TMDIPager pager(&owner, tabs);
  TSqlForm* form = nullptr;
  ASSERT_TRUE(pager.AddForm(form, "Query 1"));
  QPointer<TSqlForm> alive(form);
  form->SetConnection(&Db->Factory());
  form->SetSql("select 42 as answer");
  form->actRunSqlExecute();
  EXPECT_EQ(tabs->tabText(0), "Query 1");
  EXPECT_EQ(form->SqlGrid->model()->index(0, 0).data().toString(), "42");
  delete tabs->widget(0);
  EXPECT_TRUE(alive.isNull());
}

// The tab's "Close" while a script runs: the form refuses for the moment,
// the script stops after the statement under way, and then the tab closes
// through the handler its owner gave.
TEST_F(SqlFormTest, ATabClosedUnderARunningScriptClosesOnceTheScriptHasStopped) {
  Db->Exec("create table t (id int)");
  QWidget owner;
  auto* tabs = new QTabWidget(&owner);
  owner.resize(600, 400);
  owner.show();
  TMDIPager pager(&owner, tabs);
  TSqlForm* form = nullptr;
  ASSERT_TRUE(pager.AddForm(form, "Query 1"));
  QPointer<TSqlForm> alive(form);
  QPointer<QWidget> tab(tabs->widget(0));
  form->SetConnection(&Db->Factory());
  form->SetCloseLaterHandler([&pager, tab] { pager.CloseTabOf(tab); });
  std::string script;
  for (int i = 1; i <= 5; ++i) script += "insert into t values (" + std::to_string(i) + ");\n";
  form->SetSql(script);
  int breaths = 0;
  bool keptWhileRunning = false;
  AppHooks().ProcessMessages = [&] {
    if (++breaths == 2) {
      pager.ContextPopup(tabs->tabBar()->tabRect(0).center());
      pager.PopupMenu()->hide();
      pager.CloseTab();
      keptWhileRunning = !alive.isNull() && tabs->count() == 1;
    }
  };
  form->actRunSqlExecute();
  EXPECT_EQ(breaths, 2);
  EXPECT_TRUE(keptWhileRunning);
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(tabs->count(), 1);  // until the message loop runs
  EXPECT_TRUE(form->memInfo->toPlainText().contains("Stopped: 1 of 5 statements ran."))
      << form->memInfo->toPlainText().toStdString();
  EXPECT_EQ(Db->Scalar("select count(*) from t"), "1");
  // The close follows from the message loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
  EXPECT_EQ(tabs->count(), 0);
  EXPECT_TRUE(tab.isNull());
}

TEST(DefinedValuesParser, DefinesAreCollectedAndReplaced) {
  struct TCase {
    const char* Text;
    const char* Result;
  } cases[] = {
      {"DEFINE tbl = customers\r\nselect * from &&tbl", "select * from customers"},
      {"select &&a, &&ab, &&b from t\r\ndefine a=1 ab=2", "select 1, 2, &&b from t\r\n"},
      {"define v=\"a b\"\r\nselect '&&v'", "select 'a b'"},
      {"define x=&&y y=1\r\nselect &&x", "select &&y"},
      {"select 'no define' from t -- DEFINE z=1 &&z", "select 'no define' from t -- DEFINE z=1 &&z"},
      {"DEFINEx=1\r\nselect &&x", "DEFINEx=1\r\nselect &&x"},
      {"define e\r\nselect 'a&&e'", "select 'a'"},
      // Line breaks stay as they were typed, inside literals too.
      {"insert into t values ('two\nlines', &&v);\ndefine v=1\n", "insert into t values ('two\nlines', 1);\n"},
      {"select 'a\r\rb\r\n\nc'", "select 'a\r\rb\r\n\nc'"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TDefinedValuesParser::Apply(c.Text), c.Result) << c.Text;
}
