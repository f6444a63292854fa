// The main window logged on (also with query tabs), the logon dialog's two
// pages, the start-task
// dialog, the error report, the update notice, the about box, the settings
// and the database information.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

#include "ScreenshotRegistry.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAboutBoxDialog.h"
#include "UAppSlots.h"
#include "UDBInfoDlg.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UDialogFactory.h"
#include "UAppConfig.h"
#include "UExceptionReportDlg.h"
#include "ULoadOptionDlg.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UMRUListFileStore.h"
#include "UDBConvertFormManager.h"
#include "UMainForm.h"
#include "UMainHooks.h"
#include "UMysqlLogonForm.h"
#include "UNotifyUpdateDlg.h"
#include "UScreenCapture.h"
#include "USqlForm.h"
#include "UStartTaskDlg.h"

namespace {

// The destination side, connected to the throwaway server with a small
// sample database; it lives as long as the program.
TDBObjectFactory& Destination() {
  // Filled by the first call and reused by the later ones. It outlives every form, so the
  // reference returned here and the plain pointer put into AppSlots stay valid while forms are
  // shown.
  static std::unique_ptr<TDBObjectFactory> factory;
  if (!factory) {
    TTestMariaDb db;
    // IF NOT EXISTS, and OR REPLACE for the view, let the setup run again on a server that already
    // holds the sample. The view comes after orders because it selects from that table.
    db.Exec("CREATE DATABASE IF NOT EXISTS shop");
    db.Exec("CREATE TABLE IF NOT EXISTS shop.customers (id INT PRIMARY KEY, name VARCHAR(60), born DATE)");
    db.Exec("CREATE TABLE IF NOT EXISTS shop.orders (id INT PRIMARY KEY, customer_id INT, total DECIMAL(10,2))");
    db.Exec("CREATE TABLE IF NOT EXISTS shop.order_lines (order_id INT, line INT, sku VARCHAR(20), qty INT)");
    db.Exec("CREATE OR REPLACE VIEW shop.big_orders AS SELECT * FROM shop.orders WHERE total > 1000");
    factory = std::make_unique<TDBObjectFactory>("MySQL");
    TUniConnection& c = *factory->GetConnection();
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    // The database has to exist before Connect, which is why the statements above go through a
    // connection of their own.
    c.SetDatabase("shop");
    c.Connect();
    // AppSlots does not own the factory. Dialogs that take no factory argument need this slot
    // filled before they are made.
    AppSlots().DestDBObjectFactory = factory.get();
  }
  return *factory;
}

std::unique_ptr<QWidget> MainLoggedOn() {
  TDBObjectFactory& dest = Destination();
  // Set before the form exists, so a start task is answered with an empty string; the hook stays
  // in place for later forms.
  MainHooks().StartTask = [] { return std::string(); };
  auto form = std::make_unique<TMainForm>("Tabulon");
  form->EnableLoggedOnActions();
  form->ObjectView()->Bind(&dest);
  // Needs a filled tree: topLevelItem() and child() return null for a missing entry, and the chain
  // does not check. The three sample tables make sure that the first group has a second entry.
  form->tvDB->setCurrentItem(form->tvDB->topLevelItem(0)->child(0)->child(1));
  form->resize(952, 650);
  return form;
}

// Logged on with two query tabs, as the program opens them: an empty
// "Sql Query" and "View Table Data" of the orders, which shows its rows.
std::unique_ptr<QWidget> MainWithQueryTabs() {
  {
    // The orders table must exist already. It does, because MainFormLoggedOn stands earlier in the
    // table below and its maker runs Destination().
    TTestMariaDb db;
    // IGNORE skips rows whose primary key is already there, so a second run neither fails nor
    // doubles them.
    db.Exec("INSERT IGNORE INTO shop.orders VALUES (1001, 1, 1250.00), (1002, 2, 89.90), (1003, 1, 4310.50), "
            "(1004, 3, 17.25)");
  }
  auto form = MainLoggedOn();
  auto* main = static_cast<TMainForm*>(form.get());
  // Must be set before NewQuery and OpenQuery, which need it to make their windows; it is cleared
  // once both tabs are open.
  MainHooks().NewQueryWindow = [](QWidget* parent) -> TQueryWindow* { return new TSqlForm(parent); };
  main->FormManager()->NewQuery();
  main->FormManager()->OpenQuery("select * from `shop`.`orders`");
  MainHooks().NewQueryWindow = nullptr;
  return form;
}

// A table made by a statement of a query tab is in the tree at once.
std::unique_ptr<QWidget> MainTableMadeInQueryTab() {
  {
    TTestMariaDb db;
    // Removes what an earlier run left, before the form loads its tree. The table can then come
    // only from the statement run in the tab, and CREATE TABLE does not fail on a duplicate.
    db.Exec("DROP TABLE IF EXISTS shop.returns");
  }
  auto form = MainLoggedOn();
  auto* main = static_cast<TMainForm*>(form.get());
  MainHooks().NewQueryWindow = [](QWidget* parent) -> TQueryWindow* { return new TSqlForm(parent); };
  TQueryWindow* query = main->FormManager()->NewQuery();
  MainHooks().NewQueryWindow = nullptr;
  query->SetSql("create table returns (\n  id int primary key,\n  order_id int not null,\n  reason varchar(80)\n);");
  query->RunSql();
  // Looked up after RunSql, since a refresh of the tree may replace its items. If "returns" is not
  // found, the selection made by MainLoggedOn stays.
  QTreeWidgetItem* tables = main->tvDB->topLevelItem(0)->child(0);
  for (int i = 0; i < tables->childCount(); ++i)
    if (tables->child(i)->text(0) == "returns") main->tvDB->setCurrentItem(tables->child(i));
  return form;
}

std::unique_ptr<TMysqlLogonForm> Logon(bool sshPage) {
  // Shared by both logon pictures and static because the form is given pointers to its tunnel and
  // connection, which must outlive the form.
  static TDBLogon logon("MySQL");
  auto form = std::make_unique<TMysqlLogonForm>();
  form->SetTunnel(&logon.Tunnel());
  form->SetLogonOption(logon.GetLogonOption());
  form->SetConnection(&logon.Connection());
  form->SetMode(1);
  // The first item added to an empty combo box becomes current and emits a change signal; blocking
  // keeps that from running the form's handlers.
  form->cbbRecentDatabases->blockSignals(true);
  form->cbbRecentDatabases->addItem("loader@db.example.com:3306:shop");
  form->cbbRecentDatabases->blockSignals(false);
  // Filled in after the option, connection and mode are set, so that nothing those calls write
  // replaces the sample values.
  form->edUsername->setText("loader");
  form->edPassword->setText("secret");
  form->edServer->setText("db.example.com");
  form->cbbDatabase->setEditText("shop");
  if (sshPage) {
    form->pgc1->setCurrentWidget(form->tsSSH);
    form->chkUseSSH->setChecked(true);
    form->edSSHHost->setText("gateway.example.com");
    form->edSSHUserName->setText("ann");
    form->edSSHPassword->setText("secret");
    form->chkSSHSavePassword->setChecked(true);
  }
  return form;
}

std::unique_ptr<QWidget> StartTask() {
  {
    TMRUListFileStore store(GetAppDataDir() + "saved_tasks.txt", 5);
    // Seeds an empty list only, so repeated runs add nothing. The store is closed at the end of
    // the block, before the dialog is made.
    if (store.Count() == 0) {
      store.Add("/home/ann/sessions/all_branches.ldm");
      store.Add("/home/ann/sessions/customers.ldr");
    }
  }
  return std::make_unique<TStartTaskDlg>();
}

std::unique_ptr<QWidget> ErrorReport() {
  TLog::GetLogger()->Debug("Start tabulon");
  TLog::GetLogger()->Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger()->Debug("DestOptions.PrepareConvert");
  auto main = MainLoggedOn();
  main->show();
  // Lets the window paint before the screen is captured. The window goes when this function
  // returns; the dialog keeps only the path of the picture, or an empty string if saving failed.
  QApplication::processEvents();
  const std::string shot = GetAppDataDir() + "screenshot.jpg";
  const bool saved = SaveScreenshot(shot);
  auto dlg = std::make_unique<TExceptionReportDlg>();
  dlg->SetScreenshot(saved ? shot : std::string());
  dlg->PrepareHint("Access violation at address 00000000004A2F10 in module 'tabulon'. Read of address 0000000000000000");
  return dlg;
}

// The report after a post that did not get through: it says so and stays.
std::unique_ptr<QWidget> ErrorReportNotSent() {
  auto widget = ErrorReport();
  auto* dlg = static_cast<TExceptionReportDlg*>(widget.get());
  // A loopback port where normally nothing listens, so the post fails quickly without reaching a
  // real service. The setting must hold until SendReport returns.
  WriteAppConfig("ServiceUrl", "http://127.0.0.1:1");
  dlg->SendReport();
  WriteAppConfig("ServiceUrl", "");
  return widget;
}

// "Check Update" when the version could not be checked.
std::unique_ptr<QWidget> NoticeNotChecked() {
  auto dlg = std::make_unique<TNotifyUpdateDlg>();
  dlg->setWindowTitle("Check Update");
  // The reason is fixed text, so the picture does not depend on the state of a service.
  dlg->ShowNotChecked("1.0", "The update service could not be asked: Unexpected response status code: 503 "
                             "(Service Unavailable)");
  return dlg;
}

std::unique_ptr<QWidget> Notice() {
  auto dlg = std::make_unique<TNotifyUpdateDlg>();
  dlg->setWindowTitle("Upgrade Notify");
  dlg->ShowNewVersion("1.2");
  return dlg;
}

std::unique_ptr<QWidget> DBInfo() {
  // Called for its side effect: it connects and fills the AppSlots entry, as the dialog is given
  // no factory.
  Destination();
  auto dlg = std::make_unique<TDBInfoDlg>();
  return dlg;
}

std::unique_ptr<QWidget> Settings() {
  Destination();
  return std::make_unique<TLoadOptionDlg>();
}

// Registration runs before main and only stores the makers; they are called later, in this order,
// once the QApplication exists. Each name becomes a PNG file name, so a duplicate would overwrite
// an earlier picture. Lambdas adapt makers that take an argument or return a more specific pointer
// type.
TScreenshots mainShots({
    {"MainFormLoggedOn", MainLoggedOn},
    {"MainFormQueryTabs", MainWithQueryTabs},
    {"MainFormTableMadeInQueryTab", MainTableMadeInQueryTab},
    {"LogonForm", [] { return std::unique_ptr<QWidget>(Logon(false)); }},
    {"LogonFormSSH", [] { return std::unique_ptr<QWidget>(Logon(true)); }},
    {"StartTaskDlg", StartTask},
    {"ExceptionReportDlg", ErrorReport},
    {"ExceptionReportDlgNotSent", ErrorReportNotSent},
    {"NotifyUpdateDlg", Notice},
    {"NotifyUpdateDlgNotChecked", NoticeNotChecked},
    {"AboutBox", [] { return std::unique_ptr<QWidget>(std::make_unique<TAboutBoxDialog>()); }},
    {"LoadOptionDlg", Settings},
    {"DBInfoDlg", DBInfo},
});

}  // namespace
