/*
 * Proposes file names for a batch job, checks the chosen ones and has the batch options write the
 * file. A derived form must set the edit pointers before SetSessionFile or MakeBatchFile is
 * called. SetBatchOptions has to come before SetKind, which otherwise skips the key, and before
 * MakeBatchFile, which throws without options.
 */
#include "UBatchFileCreateDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "UBatchOptions.h"
#include "UFileNameEdit.h"
#include "UInteraction.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
// The same file: the same absolute path, or (both existing) the same file
// behind links.
bool SameFile(const std::string& a, const std::string& b) {
  const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
  // cleanPath works on the text alone, so this also compares files that do not exist yet:
  // "a/../b.sh" equals "b.sh".
  if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath())) return true;
  // canonicalFilePath is empty for a missing file; without the exists tests two different missing
  // files would count as the same.
  return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}
}  // namespace

void TBatchFileCreateDlg::SetKind(const std::string& kind) {
  if (LowerCase(kind) != "task") return;
  if (FSessionLabel) FSessionLabel->setText("Task File");
  if (FBatchOptions) FBatchOptions->Key = "task";
}

std::string TBatchFileCreateDlg::ProposedName(const std::string& sessionFile, const std::string& ext) {
  return ChangeFileExt(sessionFile, ext);
}

void TBatchFileCreateDlg::SetSessionFile(const std::string& fileName) {
  FSessionEdit->SetFileName(QString::fromStdString(fileName));
  FLogEdit->SetFileName(QString::fromStdString(ProposedName(fileName, ".log")));
  FBatchEdit->SetFileName(QString::fromStdString(ProposedName(fileName, BatchExt)));
  SetFilters();
}

bool TBatchFileCreateDlg::MakeBatchFile() {
  if (!FBatchOptions) throw Exception("The batch-file dialog has no batch options.");
  TBatchOptions& o = *FBatchOptions;
  // The names go into the options before the checks, so they stay there even when a check fails
  // and this returns false.
  o.SessionFile = FSessionEdit->FileName().toStdString();
  o.LogFile = FLogEdit->FileName().toStdString();
  o.BatchFile = FBatchEdit->FileName().toStdString();
  std::string error;
  if (!o.Check())
    error = o.ErrorMessage;
  else if (SameFile(o.BatchFile, o.SessionFile))
    error = "The batch file can not be the session file.";
  else if (SameFile(o.LogFile, o.SessionFile))
    error = "The log file can not be the session file.";
  else if (SameFile(o.LogFile, o.BatchFile))
    error = "The log file can not be the batch file.";
  if (!error.empty()) {
    TInteraction::Current().ShowMessage(QString::fromStdString(error));
    return false;
  }
  // A run of the batch file has nobody to type the password.
  o.SaveUnsavedPasswords = o.PasswordNotSaved() && TInteraction::Current().AskYesNo(PasswordQuestion, "Save Password");
  o.MakeBatchFile();
  return true;
}
