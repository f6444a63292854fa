/*
 * Shows a modal choice of source origin and format and carries the origin into the session's
 * convert-type options. LoadFromSession has to come before SaveToSession, which writes through the
 * pointer it keeps. The OK button alone sets Confirmed, and Execute returns that flag rather than
 * the dialog's result code.
 */
#include "USelectSourceFileTypeDlg.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UGuardedSlot.h"
#include "UNamed.h"
#include "USysUtils.h"

namespace {
// A radio group: a framed box of radio buttons in columns, item 0 checked.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                      int columns, QButtonGroup*& buttons) {
  auto* box = Named(new QGroupBox(caption, parent), name);
  auto* grid = new QGridLayout(box);
  // The group is a child of the box and is deleted with it; the caller gets it back through the
  // reference parameter.
  buttons = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i], box);
    radio->setObjectName(QString(name) + QString::number(i));
    buttons->addButton(radio, i);
    // Fills row by row: with 2 columns, item 1 lands in row 0, column 1. The seven formats with 7
    // columns share a single row.
    grid->addWidget(radio, i / columns, i % columns);
  }
  // The list must not be empty, or there is no button 0. Checking one here also means that
  // GetSourceFrom finds a checked button.
  buttons->button(0)->setChecked(true);
  return box;
}
}  // namespace

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectSourceFileTypeDlg");
  setWindowTitle("Select Convert Type");
  auto* layout = new QVBoxLayout(this);
  Bevel1 = Named(new QFrame(this), "Bevel1");
  Bevel1->setFrameShape(QFrame::StyledPanel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  auto* inner = new QVBoxLayout(Bevel1);
  lbl2 = Named(new QLabel("Source Type", Bevel1), "lbl2");
  inner->addWidget(lbl2);
  rgSourceFrom = RadioGroup(Bevel1, "rgSourceFrom", "From", {"File", "Url"}, 2, SourceFromButtons);
  inner->addWidget(rgSourceFrom);
  rgSourceFormat = RadioGroup(Bevel1, "rgSourceFormat", "Format", {"TXT", "CSV", "TSV", "Excel", "XML", "JSON", "RDF"},
                              7, SourceFormatButtons);
  inner->addWidget(rgSourceFormat);
  layout->addWidget(Bevel1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnNext = Named(new QPushButton("OK", this), "btnNext");
  btnNext->setDefault(true);
  buttons->addWidget(btnNext);
  layout->addLayout(buttons);
  connect(btnNext, &QPushButton::clicked, this, Guarded(this, &TSelectSourceFileTypeDlg::btnNextClick));
  setMinimumWidth(360);
}

void TSelectSourceFileTypeDlg::HideFormatChoice() { rgSourceFormat->hide(); }

QString TSelectSourceFileTypeDlg::GetSourceFrom() const { return SourceFromButtons->checkedButton()->text(); }

bool TSelectSourceFileTypeDlg::Execute() {
  // Fits the window to what is visible now, so a format group hidden beforehand leaves no gap.
  adjustSize();
  // Confirmed is not cleared here: a value left from an earlier showing would be returned even
  // after the close box.
  exec();
  return Confirmed;
}

void TSelectSourceFileTypeDlg::LoadFromSession(TConvertSession& session) {
  // Keeps an address inside the session, so the session must live until SaveToSession has run.
  ConvertTypeOptions = &session.TypeOptions();
}

void TSelectSourceFileTypeDlg::SaveToSession() {
  if (!ConvertTypeOptions) throw Exception("The source-kind choice has no convert-type options.");
  ConvertTypeOptions->SourceStoreType = GetSourceFrom().toStdString();
}

void TSelectSourceFileTypeDlg::btnNextClick() {
  // Set before accept, which ends the modal loop that Execute is waiting in.
  Confirmed = true;
  accept();
}
