/*
 * Runs one SELECT in a read-only query data set that the grid and the navigator share, and shows
 * the result modally. ViewTable builds the SQL from the dictionary and goes through SetConnection
 * and OpenSql. OpenSql fills the window with ShowRows before it is shown and closes the query
 * afterwards.
 */
#include "UViewDataForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "UDBDictionary.h"
#include "UDBGrid.h"
#include "UDBNavigator.h"
#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TViewDataForm");
  setWindowTitle("View Data");
  setMinimumSize(560, 380);
  resize(760, 480);
  dbnvgr1 = new TDBNavigator(this);
  dbnvgr1->setObjectName("dbnvgr1");
  txtCount = new QLabel(this);
  txtCount->setObjectName("txtCount");
  txtCount->setMinimumWidth(120);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  grdData = new TDBGrid(this);
  grdData->setObjectName("grdData");
  auto* top = new QHBoxLayout;
  top->addWidget(dbnvgr1);
  top->addStretch();
  top->addWidget(txtCount);
  top->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grdData, 1);
  qrySql.SetFetchRows(50);
  // A viewer: its rows are not edited.
  qrySql.SetReadOnly(true);
  qrySql.SetQueryRecCount(true);
  dbnvgr1->SetDataSet(&qrySql);
  grdData->SetDataSet(&qrySql);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TViewDataForm::~TViewDataForm() {
  // The members are destroyed before QWidget deletes the child widgets, so the grid and navigator
  // must let go of qrySql here or they would keep a pointer to a dead data set.
  qrySql.Close();
  grdData->SetDataSet(nullptr);
  dbnvgr1->SetDataSet(nullptr);
}

void TViewDataForm::SetConnection(TDBObjectFactory* factory) {
  FFactory = factory;
  qrySql.SetConnection(factory ? factory->GetConnection() : nullptr);
  qrySql.SetFetchAll(false);
}

void TViewDataForm::ShowRows(const std::string& sql) {
  qrySql.Close();
  qrySql.Query().SetSQL(sql);
  TDBDictionary* dict = FFactory ? FFactory->GetDictionary() : nullptr;
  // Counting is decided for each SQL before Open; without a dictionary it is on.
  qrySql.SetQueryRecCount(dict ? dict->CanCountRecords(sql) : true);
  qrySql.Open();
  txtCount->clear();
  if (qrySql.QueryRecCount()) txtCount->setText(QString::number(qrySql.RecordCount()) + " Records");
  qrySql.TakeDisplayFormats();
  grdData->FitColumns(300);
}

bool TViewDataForm::OpenSql(const std::string& sql) {
  ShowRows(sql);
  // Both centres are offsets, so their difference is the new top left corner. A parent window at x
  // 100 and 1000 wide has its centre at 599, a dialog 760 wide at 379, which puts the dialog at x
  // 220.
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  exec();
  qrySql.Close();
  return true;
}

bool TViewDataForm::ViewTable(QWidget* parent, TDBObjectFactory* factory, const std::string& schema,
                              const std::string& table, const QString& caption) {
  TViewDataForm form(parent);
  if (!caption.isEmpty()) form.setWindowTitle(caption);
  form.SetConnection(factory);
  // The factory is used directly here, so it must not be null, although SetConnection accepts
  // null.
  return form.OpenSql(factory->GetDictionary()->GetSelectAllSql(schema, table));
}
