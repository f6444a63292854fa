// The create-table dialog (design and SQL views), its Execute SQL window,
// the session-save and batch-file dialogs, and the batch-file dialog's
// question about a password that is not saved.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "ScreenshotRegistry.h"
#include "UBatchOptions.h"
#include "UCreateTableDlg.h"
#include "UDBObjectFactory.h"
#include "UFileNameEdit.h"
#include "USessionSaveDlg.h"
#include "USimpleBatchFileCreateDlg.h"
#include "USqlEditor.h"
#include "UStringGrid.h"
#include "UTableCreateExecuteForm.h"
#include "UTableCreator.h"
#include "UUniConnection.h"

namespace {

// The dialog as the "Set Target" page opens it for a customers file, logged
// on to the screenshot server when there is one.
class TShotCreateTable : public TCreateTableDlg {
public:
  // Fills the dialog in the order it depends on: creator first, then the optional server
  // dictionary, then the table name and column list that LoadColumns turns into grid rows. The
  // cell edits come after that, since they need the rows to exist.
  TShotCreateTable() {
    FCreator = TDBObjectFactory::CreateTableCreator("MySQL");
    SetTableCreator(FCreator.get());
    // The port variable alone decides whether a server is used. Without it FSide stays null, no
    // connection is tried and the dialog gets no dictionary; host, user and password each have a
    // fallback.
    if (const char* port = std::getenv("TABULON_TEST_DB_PORT")) {
      FSide = std::make_unique<TDBObjectFactory>("MySQL");
      TUniConnection& c = *FSide->GetConnection();
      c.SetServer(std::getenv("TABULON_TEST_DB_HOST") ? std::getenv("TABULON_TEST_DB_HOST") : "127.0.0.1");
      c.SetPort(std::atoi(port));
      c.SetUsername(std::getenv("TABULON_TEST_DB_USER") ? std::getenv("TABULON_TEST_DB_USER") : "root");
      c.SetPassword(std::getenv("TABULON_TEST_DB_PASSWORD") ? std::getenv("TABULON_TEST_DB_PASSWORD") : "");
      c.SetDatabase("mysql");
      c.Connect();
      SetDictionary(FSide->GetDictionary());
    }
    // Kept in a member because SetColumnList is handed its address, which has to outlive this
    // constructor.
    FColumns = TStringList{"id=bigint",        "first_name=varchar(255)", "last_name=varchar(255)",
                           "email=varchar(255)", "born=date",             "balance=double",
                           "Notes=text"};
    SetTableName("Customers 2026");
    SetColumnList(&FColumns);
    LoadColumns();
    // Cells are addressed column first, then row. Below the heading row, row 1 is id and row 6 is
    // balance, the sixth entry of FColumns.
    grdColumns->SetCells(4, 1, "1");
    grdColumns->SetCells(5, 1, "1");
    grdColumns->SetCells(6, 1, "1");
    grdColumns->SetCells(3, 6, "0");
    // The click adds the index row that the next three calls fill, so it has to come before them.
    btnInsertIndex->click();
    grdIndexes->SetCells(1, 1, "ux_email");
    grdIndexes->SetCells(2, 1, "email");
    grdIndexes->SetCells(3, 1, "UNIQUE");
    grdColumns->SetRow(1);
  }
  ~TShotCreateTable() override {
    // FSide is null when no port was set. This body runs before the members are destroyed, so the
    // connection still exists here.
    if (FSide) FSide->GetConnection()->Disconnect();
  }

private:
  std::unique_ptr<TTableCreator> FCreator;
  std::unique_ptr<TDBObjectFactory> FSide;
  TStringList FColumns;
};

std::unique_ptr<QWidget> CreateTableSql() {
  auto dlg = std::make_unique<TShotCreateTable>();
  // The constructor has already filled the design, so the view switched to has a table to show.
  dlg->cbbChangeView->setCurrentIndex(1);
  return dlg;
}

std::unique_ptr<QWidget> CreateTableIndexes() {
  auto dlg = std::make_unique<TShotCreateTable>();
  dlg->pcTable->setCurrentWidget(dlg->tsIndexes);
  return dlg;
}

std::unique_ptr<QWidget> CreateTableReadOnly() {
  auto dlg = std::make_unique<TShotCreateTable>();
  // Comes last because the constructor still edits cells and clicks the insert button.
  dlg->SetReadOnly();
  return dlg;
}

// The window as OK opens it, with the creator's script of a design.
class TShotExecute : public TTableCreateExecuteForm {
public:
  TShotExecute() {
    FCreator = TDBObjectFactory::CreateTableCreator("MySQL");
    FInfo.TableName = "customers_2026";
    FInfo.FieldNames = TStringList{"id", "first_name", "email", "born"};
    FInfo.FieldTypes = TStringList{"id=bigint", "first_name=varchar(255)", "email=varchar(255)", "born=date"};
    // These lists are keyed by column name, the two index lists below by index name:
    // ux_email=email gives its column, ux_email=UNIQUE its kind.
    FInfo.PrimaryKeys = TStringList{"id=1"};
    FInfo.AutoIncrement = TStringList{"id=1"};
    FInfo.Indexes = TStringList{"ux_email=email"};
    FInfo.IndexKinds = TStringList{"ux_email=UNIQUE"};
    // The creator is given the address of FInfo, so the design is complete before Build, and
    // GetSql is read only after it.
    FCreator->SetTableInfo(&FInfo);
    FCreator->Build();
    edtSql->SetText(QString::fromStdString(FCreator->GetSql()));
  }

private:
  std::unique_ptr<TTableCreator> FCreator;
  TTableInfo FInfo;
};

std::unique_ptr<QWidget> ExecuteForm() { return std::make_unique<TShotExecute>(); }

std::unique_ptr<QWidget> SessionSave() {
  auto dlg = std::make_unique<TSessionSaveDlg>();
  dlg->edtSessionFile->SetFileName("/home/ann/Documents/customers.ldr");
  // The description is written straight to the label, so the picture needs no session.
  dlg->LblSessionDesc->setText("Save Session (Import /home/ann/data/customers.csv to shop.customers)");
  return dlg;
}

class TShotBatch : public TSimpleBatchFileCreateDlg {
public:
  TShotBatch() {
    // The dialog works on the address of FOptions, which therefore lives in the same object and
    // keeps its default values.
    SetBatchOptions(&FOptions);
    SetSessionFile("/home/ann/Documents/customers.ldr");
  }

private:
  TBatchOptions FOptions;
};

// The question the batch-file dialog asks when a logon's password is not
// saved, as the interaction service shows a Yes/No question.
std::unique_ptr<QWidget> BatchPasswordQuestion() {
  // The box is returned as a plain widget and not executed, so no modal loop waits for an answer.
  // Its text is the dialog's own constant, so the picture follows any change of wording.
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, "Save Password",
                                           TBatchFileCreateDlg::PasswordQuestion, QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::Yes);
  return box;
}

// Built during program start, before a QApplication exists, so the entries hold functions and no
// widget is created until one is called.
TScreenshots tablesShots({
    {"CreateTableDlg", [] { return std::unique_ptr<QWidget>(new TShotCreateTable); }},
    {"CreateTableDlgIndexes", CreateTableIndexes},
    {"CreateTableDlgSql", CreateTableSql},
    {"CreateTableDlgReadOnly", CreateTableReadOnly},
    {"TableCreateExecuteForm", ExecuteForm},
    {"SessionSaveDlg", SessionSave},
    {"SimpleBatchFileCreateDlg", [] { return std::unique_ptr<QWidget>(new TShotBatch); }},
    {"BatchPasswordQuestion", BatchPasswordQuestion},
});

}  // namespace
