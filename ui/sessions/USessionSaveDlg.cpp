/*
 * Lets the user choose a session file and reports the answer through two flags. Execute resets
 * both, runs the dialog and returns FConfirmed; the two saving buttons set them only after
 * CheckFile passes, so a refused name keeps the dialog open. CheckFile writes the completed name
 * back to edtSessionFile, so that field holds the final path once Execute returns true.
 */
#include "USessionSaveDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ConvertFileUtils.h"
#include "UDBGlobalStore.h"
#include "UFileNameEdit.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULogFileUtils.h"
#include "UNamed.h"
#include "UPaths.h"
#include "USysUtils.h"

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SessionSaveDlg");
  setWindowTitle("Save Session");
  setMinimumWidth(520);
  // The cream background of the product's small dialogs.
  setStyleSheet("TSessionSaveDlg { background-color: #FFF8E7; }");

  Label1 = Named(new QLabel("Session File", this), "Label1");
  edtSessionFile = Named(new TFileNameEdit(this), "edtSessionFile");
  edtSessionFile->DialogKind = TFileNameEdit::TDialogKind::Save;
  edtSessionFile->DialogTitle = "Save Session";
  edtSessionFile->InitialDir = QString::fromStdString(GetDocumentsDir());
  edtSessionFile->setMinimumWidth(380);
  LblSessionDesc = Named(new QLabel(this), "LblSessionDesc");
  LblSessionDesc->setWordWrap(true);
  BtnSave = Named(new QPushButton("OK", this), "BtnSave");
  BtnSave->setDefault(true);
  BtnBatch = Named(new QPushButton("Save && Make Batch File", this), "BtnBatch");
  // In a dialog, a push button with autoDefault takes over Enter when it gets the focus; switching
  // it off here and on Cancel leaves OK as the default.
  BtnBatch->setAutoDefault(false);
  BtnCancel = Named(new QPushButton("Cancel", this), "BtnCancel");
  BtnCancel->setAutoDefault(false);

  auto* file = new QHBoxLayout;
  file->addWidget(Label1);
  file->addWidget(edtSessionFile, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnSave);
  buttons->addWidget(BtnBatch);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LblSessionDesc);
  layout->addLayout(file);
  layout->addStretch(1);
  layout->addLayout(buttons);

  connect(BtnSave, &QPushButton::clicked, this, Guarded(this, &TSessionSaveDlg::BtnSaveClick));
  connect(BtnBatch, &QPushButton::clicked, this, Guarded(this, &TSessionSaveDlg::BtnBatchClick));
  connect(BtnCancel, &QPushButton::clicked, this, Guarded(this, &TSessionSaveDlg::BtnCancelClick));
}

bool TSessionSaveDlg::Execute() {
  // Escape and the window's close button end the dialog without reaching BtnCancelClick, so the
  // flags must start false on every run.
  FConfirmed = false;
  FMakeBatchFile = false;
  exec();
  return FConfirmed;
}

std::string TSessionSaveDlg::CheckSessionFile(std::string& name, const std::string& defaultExt) {
  std::string file = Trim(name);
  if (file.empty()) return "Please choose/enter Sessoin file.";
  // Only a name without a folder is moved and loses its blanks: "my job" with the default
  // extension "ldr" becomes "my_job.ldr" in the application folder. A path with a folder keeps its
  // blanks.
  if (file == ExtractFileName(file)) file = GetAppDataDir() + StringReplace(file, " ", "_", true);
  if (ExtractFileExt(file).empty() && !defaultExt.empty()) file += "." + defaultExt;
  // Set before the creation test, so a name that fails it still comes back completed; only an
  // empty name is left as it was.
  name = file;
  if (!FileExists(file)) {
    const std::string error = CheckCreateFile(file);
    if (!error.empty())
      return "Can not create Session file \"" + file + "\": " + error + ", please select another file.";
  }
  return {};
}

bool TSessionSaveDlg::CheckFile() {
  std::string name = edtSessionFile->FileName().toStdString();
  const std::string error = CheckSessionFile(name, edtSessionFile->DefaultExt.toStdString());
  // Done even when the check failed, so the field shows the same full path as the message. A blank
  // entry is left alone.
  if (!Trim(name).empty()) edtSessionFile->SetFileName(QString::fromStdString(name));
  if (error.empty()) return true;
  TInteraction::Current().ShowMessage(QString::fromStdString(error));
  TDBGlobalStore::FocusIfPossible(edtSessionFile->Edit());
  return false;
}

void TSessionSaveDlg::BtnSaveClick() {
  if (!CheckFile()) return;
  FConfirmed = true;
  accept();
}

void TSessionSaveDlg::BtnBatchClick() {
  if (!CheckFile()) return;
  FMakeBatchFile = true;
  // Both flags must be set before accept, which ends the exec that Execute is waiting in.
  FConfirmed = true;
  accept();
}

void TSessionSaveDlg::BtnCancelClick() {
  FConfirmed = false;
  reject();
}
