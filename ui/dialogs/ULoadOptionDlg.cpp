/*
 * Lets the user pick the default column type and the decimal separator, then stores both through
 * TDBImportSettings. The constructor builds the widgets and fills them from a table creator and
 * the current separator; nothing is written until OK runs btnOKBtnClick. Cancel rejects the dialog
 * and leaves the settings as they were.
 */
#include "ULoadOptionDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "UAppSlots.h"
#include "UDBImportSettings.h"
#include "UDBKind.h"
#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"
#include "UTableCreator.h"

TLoadOptionDlg::TLoadOptionDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("LoadOptionDlg");
  setWindowTitle("Options");
  setMinimumWidth(320);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbbDefaultFieldType = new QComboBox(this);
  cbbDefaultFieldType->setObjectName("cbbDefaultFieldType");
  form->addRow(new QLabel("Default Field Type", this), cbbDefaultFieldType);
  cbbDecimalSeparator = new QComboBox(this);
  cbbDecimalSeparator->setObjectName("cbbDecimalSeparator");
  cbbDecimalSeparator->setEditable(true);
  cbbDecimalSeparator->addItems({".", ","});
  form->addRow(new QLabel("Decimal Separator", this), cbbDecimalSeparator);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOKBtn = new QPushButton("OK", this);
  btnOKBtn->setObjectName("btnOKBtn");
  btnOKBtn->setDefault(true);
  connect(btnOKBtn, &QPushButton::clicked, this, Guarded(this, &TLoadOptionDlg::btnOKBtnClick));
  buttons->addWidget(btnOKBtn);
  btnCancelBtn = new QPushButton("Cancel", this);
  btnCancelBtn->setObjectName("btnCancelBtn");
  connect(btnCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(btnCancelBtn);
  layout->addLayout(buttons);

  TDBObjectFactory* dest = AppSlots().DestDBObjectFactory;
  // The type choices depend on the destination database. With no destination factory set, those of
  // MySQL are offered instead.
  std::unique_ptr<TTableCreator> creator =
      TDBObjectFactory::CreateTableCreator(dest ? dest->GetDBTypeName() : DBKindName(TDBKind::MySQL));
  if (creator) {
    const TStringList& choices = creator->GetDefaultTypeChoices();
    for (int i = 0; i < choices.Count(); ++i) cbbDefaultFieldType->addItem(QString::fromStdString(choices[i]));
    // findText gives -1 for a type missing from the choices, which leaves the box without a
    // selection.
    cbbDefaultFieldType->setCurrentIndex(
        cbbDefaultFieldType->findText(QString::fromStdString(creator->GetDefaultColumnType())));
  }
  // Set as edit text, not by index, so a separator other than the two listed ones can show as
  // well.
  cbbDecimalSeparator->setEditText(QString(QChar(TDBImportSettings::DecimalSeparator())));
}

void TLoadOptionDlg::btnOKBtnClick() {
  TDBImportSettings::SetDefaultFieldType(cbbDefaultFieldType->currentText().toStdString());
  const std::string separator = cbbDecimalSeparator->currentText().toStdString();
  // Only the first char counts: typing ",x" stores ','.
  if (!separator.empty()) TDBImportSettings::SetDecimalSeparator(separator[0]);
  TDBImportSettings::Save();
  accept();
}
