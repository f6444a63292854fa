/*
 * Asks for a new tab name next to the current one. Execute preloads both fields, runs the dialog
 * modally and reads FConfirmed, which the button handlers set before they end the dialog. One
 * dialog object can serve many renames, as Execute sets its state anew.
 */
#include "UTabRenameDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "UNamed.h"

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle("Rename Tab Name");
  auto* label1 = Named(new QLabel("Current Tab name: ", this), "Label1");
  auto* label2 = Named(new QLabel("New Tab name: ", this), "Label2");
  lblCurrentName = Named(new QLabel(this), "lblCurrentName");
  edtNewName = Named(new QLineEdit(this), "edtNewName");
  edtNewName->setMinimumWidth(220);
  OKBtn = Named(new QPushButton("OK", this), "OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");

  auto* grid = new QGridLayout;
  grid->addWidget(label1, 0, 0);
  grid->addWidget(lblCurrentName, 0, 1);
  grid->addWidget(label2, 1, 0);
  grid->addWidget(edtNewName, 1, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, Guarded(this, &TTabRenameDlg::OKBtnClick));
  // Esc rejects the dialog, which is Cancel.
  connect(CancelBtn, &QPushButton::clicked, this, Guarded(this, &TTabRenameDlg::CancelBtnClick));
}

bool TTabRenameDlg::Execute(const QString& current, QString& newName) {
  lblCurrentName->setText(current);
  edtNewName->setText(current);
  // With the old name selected, typing replaces it.
  edtNewName->selectAll();
  edtNewName->setFocus();
  // Must be reset for each run: Esc rejects without calling CancelBtnClick, and an OK from an
  // earlier run would otherwise still count.
  FConfirmed = false;
  exec();
  // On Cancel newName keeps what the caller passed in.
  if (FConfirmed) newName = edtNewName->text();
  return FConfirmed;
}

void TTabRenameDlg::OKBtnClick() {
  FConfirmed = true;
  accept();
}

void TTabRenameDlg::CancelBtnClick() {
  FConfirmed = false;
  reject();
}
