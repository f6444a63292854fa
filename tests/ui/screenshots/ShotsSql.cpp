// The SQL window with the rows of a query and with the messages of a
// script, the two field editors and the data viewer, on a scratch database
// of the throwaway MariaDB.
#include <QApplication>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

#include "ScreenshotRegistry.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UCommonFieldEditForm.h"
#include "UDBGrid.h"
#include "UDBNavigator.h"
#include "UDBObjectFactory.h"
#include "UDBViewFormSelector.h"
#include "UFieldDataLink.h"
#include "UMDIPager.h"
#include "UQueryDataSet.h"
#include "USqlEditor.h"
#include "USqlForm.h"
#include "UViewDataForm.h"

namespace {

// One scratch database with a customers table for every shot; it lives
// until the program ends.
struct TShotDb {
  TShotDb() : Factory("MySQL") {
    Database = Checker.CreateScratchDatabase("shots");
    Checker.Exec("use `" + Database + "`");
    Checker.Exec("create table customers (id int primary key, name varchar(40), email varchar(80), born date, "
                 "balance decimal(10,2), last_order datetime, note text)");
    Checker.Exec("insert into customers select seq, elt(1 + seq % 6, 'Ann Archer', 'Bob Baker', 'Cecile Clement', "
                 "'Dmitri Dvorak', 'Eve Evans', 'Fatima Farouk'), concat('customer', seq, '@example.com'), "
                 "date_add('1960-01-01', interval seq * 97 day), (seq * 37.25) % 5000 - 250, "
                 "date_add('2026-01-01 08:00:00', interval seq * 7919 second), "
                 "if(seq % 3 = 0, null, concat('Prefers delivery before noon. Account opened by phone; ', "
                 "'called back twice about invoice ', seq, '.')) from seq_1_to_500");
    Checker.Exec("create table orders (id int primary key, customer_id int, total decimal(10,2))");
    Checker.Exec("create table readings (id int primary key, station varchar(20), reading double, ratio float, "
                 "amount decimal(12,2))");
    Checker.Exec("insert into readings values (1, 'North', 29260.8, 0.25, 29260.80), (2, 'South', 44.21, 44.21, 44.21), "
                 "(3, 'East', 424.45, 1.1, 424.45), (4, 'West', 0.1e0 + 0.2e0, 0.3, 0.30), "
                 "(5, 'Harbour', 1e20, 1e-7, -1234567890.12), (6, 'Hill', null, null, null)");
    TUniConnection& c = *Factory.GetConnection();
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(Database);
    c.Connect();
  }
  TTestMariaDb Checker;
  std::string Database;
  TDBObjectFactory Factory;
};

TShotDb& Db() {
  static TShotDb db;
  return db;
}

// The main window's page control with its pager.
struct TTabs : QTabWidget {
  TTabs() : Pager(this, this) {}
  TMDIPager Pager;
};

std::unique_ptr<QWidget> SqlTab(const char* sql) {
  auto tabs = std::make_unique<TTabs>();
  tabs->resize(980, 640);
  TSqlForm* form = nullptr;
  tabs->Pager.AddForm(form, "Query 1");
  form->SetConnection(&Db().Factory);
  form->SetSql(sql);
  tabs->show();
  form->actRunSqlExecute();
  return tabs;
}

std::unique_ptr<QWidget> SqlQuery() {
  return SqlTab("select id, name, email, born, balance, last_order, note\nfrom customers\nwhere balance > 0\norder by id");
}

std::unique_ptr<QWidget> SqlScript() {
  std::string script = "delete from orders;\n";
  for (int i = 1; i <= 2500; ++i)
    script += "insert into orders values (" + std::to_string(i) + ", " + std::to_string(1 + i % 500) + ", " +
              std::to_string(i % 97) + ".50);\n";
  script += "update orders set total = total * 1.1 where customer_id < 10;\n";
  return SqlTab(script.c_str());
}

// A script run in a query tab, Stop pressed while its second statement
// runs.
std::unique_ptr<QWidget> ScriptStoppedAtItsSecond(const char* sql) {
  auto tabs = std::make_unique<TTabs>();
  tabs->resize(980, 640);
  TSqlForm* form = nullptr;
  tabs->Pager.AddForm(form, "Query 1");
  form->SetConnection(&Db().Factory);
  form->SetSql(sql);
  tabs->show();
  int breaths = 0;
  AppHooks().ProcessMessages = [&] {
    if (++breaths == 2) {
      QMetaObject::invokeMethod(form->tbBreak, &QToolButton::click, Qt::QueuedConnection);
      return;
    }
    QApplication::processEvents();
  };
  form->actRunSqlExecute();
  AppHooks().ProcessMessages = nullptr;
  return tabs;
}

// A script stopped by the user: Stop, pressed while its second statement
// ran, ended it after that statement, and the message area says so.
std::unique_ptr<QWidget> SqlScriptStopped() {
  return ScriptStoppedAtItsSecond(
      "delete from orders;\n"
      "insert into orders select seq, 1 + seq % 500, seq % 97 + 0.5 from seq_1_to_2000;\n"
      "update orders set total = total * 1.1 where customer_id < 10;\n"
      "delete from orders where total < 1;\n"
      "insert into orders values (9001, 1, 10.00);\n");
}

// A script of selects stopped after its second: its rows, and the status
// says it was stopped.
std::unique_ptr<QWidget> SqlSelectsStopped() {
  return ScriptStoppedAtItsSecond(
      "select id, name from customers where id <= 5;\n"
      "select id, name, email from customers where id between 6 and 20;\n"
      "select count(*) from customers;\n");
}

// A cell change the database refuses (a key that is taken): the grid's own
// line says so above the rows.
std::unique_ptr<QWidget> SqlRefusedPost() {
  auto tabs = std::make_unique<TTabs>();
  tabs->resize(980, 640);
  TSqlForm* form = nullptr;
  tabs->Pager.AddForm(form, "Query 1");
  form->SetConnection(&Db().Factory);
  form->SetSql("select id, name, email, balance from customers order by id");
  tabs->show();
  form->actRunSqlExecute();
  QAbstractItemModel* model = form->SqlGrid->model();
  model->setData(model->index(1, 0), QString("1"));
  form->SqlGrid->setCurrentIndex(model->index(1, 0));
  form->dbnvgr1->Button(TDBNavigator::nbPost)->click();
  return tabs;
}

// A field edit window bound to a record of the customers table.
std::unique_ptr<QWidget> FieldEditor(const char* field, bool date) {
  static std::vector<std::unique_ptr<TQueryDataSet>> sets;
  static std::vector<std::unique_ptr<TFieldDataLink>> links;
  static std::vector<std::unique_ptr<TDBViewFormSelector>> selectors;
  sets.push_back(std::make_unique<TQueryDataSet>(Db().Factory.GetConnection()));
  TQueryDataSet& ds = *sets.back();
  ds.Query().SetSQL("select * from customers order by id");
  ds.Open();
  ds.MoveTo(4);
  links.push_back(std::make_unique<TFieldDataLink>());
  links.back()->SetDataSource(&ds);
  links.back()->SetFieldName(field);
  if (date)
    selectors.push_back(std::make_unique<TDateDBViewFormSelector>());
  else
    selectors.push_back(std::make_unique<TStringDBViewFormSelector>());
  selectors.back()->SetDataLink(links.back().get());
  auto form = std::make_unique<TCommonFieldEditForm>();
  form->SetTabsVisible(false);
  form->SetDataLink(links.back().get());
  form->SetViewFormSelector(selectors.back().get());
  return form;
}

std::unique_ptr<QWidget> ViewData(const char* table) {
  auto form = std::make_unique<TViewDataForm>();
  form->SetConnection(&Db().Factory);
  form->ShowRows(Db().Factory.GetDictionary()->GetSelectAllSql(Db().Database, table));
  return form;
}

TScreenshots shots({
    {"SqlFormQuery", [] { return SqlQuery(); }},
    {"SqlFormScript", [] { return SqlScript(); }},
    {"SqlFormScriptStopped", [] { return SqlScriptStopped(); }},
    {"SqlFormSelectsStopped", [] { return SqlSelectsStopped(); }},
    {"SqlFormRefusedPost", [] { return SqlRefusedPost(); }},
    {"StringEditor", [] { return FieldEditor("note", false); }},
    {"DateEditor", [] { return FieldEditor("last_order", true); }},
    {"ViewDataForm", [] { return ViewData("customers"); }},
    // Doubles and a float beside a decimal: no binary noise.
    {"SqlFormNumbers", [] { return SqlTab("select * from readings order by id"); }},
    {"ViewDataFormNumbers", [] { return ViewData("readings"); }},
});

}  // namespace
