/*
 * Builds the settings page, a summary memo above a grid of row, error and log controls, and moves
 * their values to and from the session. Loading keeps pointers to two of the session's option
 * objects and saving writes through them, so a load has to come first. The summary text is
 * refreshed on each load, but the settings are read back only when the run began from a session
 * file; otherwise the controls keep their defaults or the user's earlier entries.
 */
#include "USimpleSummaryDlg.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UConvertSession.h"
#include "UFileNameEdit.h"
#include "UGuardedSlot.h"
#include "ULogFileUtils.h"
#include "UMemoText.h"
#include "UNamed.h"

namespace {
QSpinBox* NumberField(QWidget* parent, const char* name, int minimum) {
  auto* field = Named(new QSpinBox(parent), name);
  // The range goes first because a spin box cuts values to it, and Qt's default maximum is 99.
  field->setRange(minimum, INT_MAX);
  field->setSingleStep(1);
  field->setValue(0);
  return field;
}
}  // namespace

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SummaryDlg");
  QWidget* work = BuildPageFrame();
  FWorkLayout = new QVBoxLayout(work);
  FWorkLayout->setContentsMargins(0, 0, 0, 0);

  lbl1 = Named(new QLabel("Summary", work), "lbl1");
  memSummary = Named(new QPlainTextEdit(work), "memSummary");
  memSummary->setReadOnly(true);
  memSummary->setMinimumHeight(60);
  memSummary->setMaximumHeight(110);
  FWorkLayout->addWidget(lbl1);
  FWorkLayout->addWidget(memSummary);

  auto* strip = Named(new QWidget(work), "pnlSettings");
  auto* grid = new QGridLayout(strip);
  grid->setContentsMargins(0, 0, 0, 0);
  lblConvertRows = Named(new QLabel("Convert Rows", strip), "lblConvertRows");
  cbbConvertRows = Named(new QComboBox(strip), "cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  cbbConvertRows->setCurrentIndex(0);
  edtConvertRows = NumberField(strip, "edtConvertRows", 0);
  edtConvertRows->setVisible(false);
  lblSkipRows = Named(new QLabel("Skip Rows", strip), "lblSkipRows");
  edtSkipRows = NumberField(strip, "edtSkipRows", 0);
  // A session allows any number of errors; 0 or less means no limit.
  lblErrorsToAllow = Named(new QLabel("Errors to allow", strip), "lblErrorsToAllow");
  edtErrorsToAllow = NumberField(strip, "edtErrorsToAllow", INT_MIN);
  lblLogFile = Named(new QLabel("Log File", strip), "lblLogFile");
  edtLogFile = Named(new TFileNameEdit(strip), "edtLogFile");
  edtLogFile->DialogKind = TFileNameEdit::TDialogKind::Save;
  edtLogFile->Filter = "Log files (*.log)|*.log|All Files (*.*)|*.*";
  edtLogFile->DefaultExt = "log";
  grid->addWidget(lblConvertRows, 0, 0);
  grid->addWidget(cbbConvertRows, 0, 1);
  grid->addWidget(edtConvertRows, 0, 2);
  grid->addWidget(lblSkipRows, 0, 3);
  grid->addWidget(edtSkipRows, 0, 4);
  grid->addWidget(lblErrorsToAllow, 0, 5);
  grid->addWidget(edtErrorsToAllow, 0, 6);
  grid->addWidget(lblLogFile, 1, 0);
  grid->addWidget(edtLogFile, 1, 1, 1, 6);
  grid->setColumnStretch(7, 1);
  FWorkLayout->addWidget(strip);

  FormCreate();
  // Connected only after both controls exist and the list is filled, so filling it cannot reach an
  // unset edtConvertRows.
  connect(cbbConvertRows, &QComboBox::currentTextChanged, this,
          Guarded([this](const QString& text) { edtConvertRows->setVisible(text == "Part"); }));
  setMinimumSize(640, 420);
}

void TSimpleSummaryDlg::FormCreate() {
  edtLogFile->InitialDir = QString::fromStdString(GetDocumentsDir());
  edtLogFile->SetFileName(
      QString::fromStdString(GetAppDataDir()) + QDate::currentDate().toString("yyyyMMdd") + ".log");
}

void TSimpleSummaryDlg::LoadFromSession() {
  RowsSelectOptions = &Session->RowsSelect();
  MiscOptions = &Session->Misc();
  memSummary->setPlainText(MemoText(Session->Describe()));
  // Runs before the early return below, so a derived page gets its preview for a new session too.
  BuildPreview();
  if (!SessionLoaded) return;
  // The run reads the type in any letter case ("part" is "Part").
  const int type =
      cbbConvertRows->findText(QString::fromStdString(RowsSelectOptions->LoadRowsType), Qt::MatchFixedString);
  // An unknown type gives -1 and leaves the current choice standing.
  if (type >= 0) cbbConvertRows->setCurrentIndex(type);
  // Set directly, because choosing the index that is already current emits no change signal.
  edtConvertRows->setVisible(cbbConvertRows->currentText() == "Part");
  // Narrows to the spin box's int instead of wrapping: 3000000000 becomes 2147483647. The box then
  // applies its own minimum, so -5 shows as 0 in the row fields but stays -5 in the errors field.
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  edtConvertRows->setValue(clamp(RowsSelectOptions->LoadRows));
  edtSkipRows->setValue(clamp(RowsSelectOptions->SkipRows));
  edtErrorsToAllow->setValue(clamp(MiscOptions->ErrorsToAllow));
  edtLogFile->SetFileName(QString::fromStdString(MiscOptions->LogFile));
}

void TSimpleSummaryDlg::SaveToSession() {
  const QString type = cbbConvertRows->currentText();
  RowsSelectOptions->LoadRowsType = type.toStdString();
  // A count left in the hidden field is not stored: "Part" with 100 saves 100, and switching to
  // "All" saves 0.
  RowsSelectOptions->LoadRows = type != "All" ? edtConvertRows->value() : 0;
  RowsSelectOptions->SkipRows = edtSkipRows->value();
  MiscOptions->ErrorsToAllow = edtErrorsToAllow->value();
  MiscOptions->LogFile = edtLogFile->FileName().toStdString();
}
