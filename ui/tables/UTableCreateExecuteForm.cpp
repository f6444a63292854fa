/*
 * Shows a generated SQL script in a modal editor and runs whatever text the editor holds when the
 * user confirms. ShowSql needs a creator set beforehand and rebuilds the script on each call, so
 * edits from an earlier showing are overwritten. The outcome is kept in FStatus, which can be read
 * once ShowSql returns.
 */
#include "UTableCreateExecuteForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "UNamed.h"
#include "USqlEditor.h"
#include "USysUtils.h"
#include "UTableCreator.h"

TTableCreateExecuteForm::TTableCreateExecuteForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TableCreateExecuteForm");
  setWindowTitle("Execute SQL");
  setMinimumSize(560, 340);
  edtSql = Named(new TSqlEditor(this), "edtSql");
  BitBtn1 = Named(new QPushButton("Execute", this), "BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn1->setAutoDefault(true);
  BitBtn2 = Named(new QPushButton("Cancel", this), "BitBtn2");
  BitBtn2->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edtSql, 1);
  layout->addLayout(buttons);

  connect(BitBtn1, &QPushButton::clicked, this, Guarded(this, &TTableCreateExecuteForm::BitBtn1Click));
  connect(BitBtn2, &QPushButton::clicked, this, Guarded(this, &TTableCreateExecuteForm::BitBtn2Click));
}

void TTableCreateExecuteForm::ShowSql() {
  if (!FCreator) throw Exception("The Execute SQL window has no table creator.");
  FCreator->Build();
  edtSql->SetText(QString::fromStdString(FCreator->GetSql()));
  exec();
}

void TTableCreateExecuteForm::BitBtn1Click() {
  if (!FCreator) throw Exception("The Execute SQL window has no table creator.");
  const std::string sql = edtSql->Text().toStdString();
  if (FCreator->ExecuteSql(sql)) {
    FStatus = TTableCreateStatus::Created;
    accept();
  } else {
    // The window stays open after a false answer, so the script can be changed and run again;
    // closing it then turns Failed into Canceled.
    FStatus = TTableCreateStatus::Failed;
  }
}

void TTableCreateExecuteForm::BitBtn2Click() { reject(); }

// QDialog also comes here for Esc and the title bar's close button, so the status is set here and
// not in BitBtn2Click.
void TTableCreateExecuteForm::reject() {
  FStatus = TTableCreateStatus::Canceled;
  QDialog::reject();
}
