/*
 * Lets the user name a session, a log and a batch file, then writes the batch file and either
 * shows it or passes it to the scheduling program. The constructor builds the widgets and connects
 * the three buttons. Execute runs the dialog modally and returns FCreated, which the button
 * handlers set before they close it. OK and Schedule Task both start with MakeBatchFile, and the
 * dialog stays open when that returns false.
 */
#include "USimpleBatchFileCreateDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "ConvertFileUtils.h"
#include "UAppHooks.h"
#include "UBatchOptions.h"
#include "UFileNameEdit.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULogFileUtils.h"
#include "UNamed.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
TFileNameEdit* FileEdit(QWidget* parent, const char* name, TFileNameEdit::TDialogKind kind) {
  auto* edit = Named(new TFileNameEdit(parent), name);
  edit->DialogKind = kind;
  edit->InitialDir = QString::fromStdString(GetDocumentsDir());
  edit->setMinimumWidth(400);
  return edit;
}
}  // namespace

TSimpleBatchFileCreateDlg::TSimpleBatchFileCreateDlg(QWidget* parent) : TBatchFileCreateDlg(parent) {
  setObjectName("SimpleBatchFileCreateDlg");
  setWindowTitle("Create Batch File");
  setMinimumWidth(560);
  lblSessionFile = Named(new QLabel("Session File", this), "lblSessionFile");
  lblLogFile = Named(new QLabel("Log File", this), "lblLogFile");
  LblBatchFile = Named(new QLabel("Batch File", this), "LblBatchFile");
  edtSessionFile = FileEdit(this, "edtSessionFile", TFileNameEdit::TDialogKind::Open);
  edtLogFile = FileEdit(this, "edtLogFile", TFileNameEdit::TDialogKind::Save);
  edtLogFile->Filter = "Log File (*.log)|*.log";
  edtLogFile->DefaultExt = "log";
  edtBatchFile = FileEdit(this, "edtBatchFile", TFileNameEdit::TDialogKind::Save);
  BtnOK = Named(new QPushButton("OK", this), "BtnOK");
  BtnOK->setDefault(true);
  BtnCancel = Named(new QPushButton("Cancel", this), "BtnCancel");
  // A push button in a QDialog is auto-default unless told otherwise, and would take over Enter
  // when focused. Turning this off here and on Schedule Task keeps Enter from triggering them.
  BtnCancel->setAutoDefault(false);
  BtnScheduleTask = Named(new QPushButton("Schedule Task", this), "BtnScheduleTask");
  BtnScheduleTask->setAutoDefault(false);
  BtnScheduleTask->setVisible(true);
  // PATH is searched once, while the dialog is built. The path kept here decides whether the
  // button is enabled and is the one started later.
  FScheduler = FindScheduler();
  BtnScheduleTask->setEnabled(!FScheduler.isEmpty());
  BtnScheduleTask->setToolTip(FScheduler.isEmpty()
                                  ? QString("%1 was not found on PATH.").arg(SchedulerName)
                                  : QString("Make the batch file and hand it to %1.").arg(SchedulerName));

  // These pointers are not declared in this class: they give the base class access to the same
  // widgets.
  FSessionLabel = lblSessionFile;
  FSessionEdit = edtSessionFile;
  FLogEdit = edtLogFile;
  FBatchEdit = edtBatchFile;

  auto* grid = new QGridLayout;
  grid->addWidget(lblSessionFile, 0, 0);
  grid->addWidget(edtSessionFile, 0, 1);
  grid->addWidget(lblLogFile, 1, 0);
  grid->addWidget(edtLogFile, 1, 1);
  grid->addWidget(LblBatchFile, 2, 0);
  grid->addWidget(edtBatchFile, 2, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnScheduleTask);
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  connect(BtnOK, &QPushButton::clicked, this, Guarded(this, &TSimpleBatchFileCreateDlg::BtnOKClick));
  connect(BtnCancel, &QPushButton::clicked, this, Guarded(this, &TSimpleBatchFileCreateDlg::BtnCancelClick));
  connect(BtnScheduleTask, &QPushButton::clicked, this,
          Guarded(this, &TSimpleBatchFileCreateDlg::BtnScheduleTaskClick));
}

QString TSimpleBatchFileCreateDlg::FindScheduler() { return QStandardPaths::findExecutable(SchedulerName); }

// Call this after the file names are filled in: the session filter and all three start folders are
// worked out from the names the edits hold at that moment.
void TSimpleBatchFileCreateDlg::SetFilters() {
  const QString ext = QString::fromStdString(ExtractFileExt(edtSessionFile->FileName().toStdString()));
  edtSessionFile->Filter = QString("Session File (*%1)|*%1").arg(ext);
  edtBatchFile->Filter = QString("%1 File (*%2)|*%2").arg("Batch", BatchExt);
  // mid(1) drops the first character, so an extension ".sh" would become "sh", the dotless form
  // that the log edit uses too.
  edtBatchFile->DefaultExt = QString(BatchExt).mid(1);
  for (TFileNameEdit* e : {edtSessionFile, edtLogFile, edtBatchFile})
    e->InitialDir = QString::fromStdString(ExtractFileDir(e->FileName().toStdString()));
}

bool TSimpleBatchFileCreateDlg::Execute() {
  // Reset before the dialog runs, so closing it by Esc or the window frame, which bypasses
  // BtnCancelClick, also returns false.
  FCreated = false;
  exec();
  return FCreated;
}

void TSimpleBatchFileCreateDlg::BtnOKClick() {
  if (!MakeBatchFile()) return;
  const std::string batch = edtBatchFile->FileName().toStdString();
  TInteraction::Current().ShowMessage(QString::fromStdString("File " + batch + " Created."));
  FCreated = true;
  ShowFileInViewer(batch, 0);
  accept();
}

void TSimpleBatchFileCreateDlg::BtnScheduleTaskClick() {
  if (!MakeBatchFile()) return;
  FCreated = false;
  if (!FScheduler.isEmpty()) {
    QProcess scheduler;
    scheduler.start(FScheduler, {"application=" + edtBatchFile->FileName()});
    // The order matters: exit status and code mean something only after the process has started
    // and finished. -1 sets no time limit. With exit code 1 FCreated stays false, yet the dialog
    // closes and the batch file remains on disk.
    FCreated = scheduler.waitForStarted(-1) && scheduler.waitForFinished(-1) &&
               scheduler.exitStatus() == QProcess::NormalExit && scheduler.exitCode() == 0;
  }
  accept();
}

void TSimpleBatchFileCreateDlg::BtnCancelClick() {
  FCreated = false;
  reject();
}
