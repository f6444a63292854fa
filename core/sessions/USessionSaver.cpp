/*
 * Decides whether a session needs saving and runs the save dialog through application hooks; with
 * no hook registered, the question counts as No and saving does nothing.
 */
#include "USessionSaver.h"

#include "UAppHooks.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTaskSession.h"

bool TSessionSaver::AskSaveChangedSession() {
  // IsBlank goes first because IsModified may load the whole session file to compare.
  if (FSession->IsBlank() || !FSession->IsModified()) return false;
  return AskSaveQuestion();
}

bool TSessionSaver::AskSaveQuestion() {
  if (!AppHooks().ConfirmYesNo) return false;
  return AppHooks().ConfirmYesNo("Save changed session now?\r\n" + FSession->GetCaption());
}

void TSessionSaver::Execute() {
  TSessionSaveRequest request;
  request.FileName = FSession->FileName;
  request.FileFilter = FSession->FileSetting.FileFilter;
  request.DefaultExt = FSession->FileSetting.FileExt;
  if (!request.FileName.empty()) request.InitialDir = ExtractFileDir(request.FileName);
  request.Description = "Save Session (" + StringReplace(FSession->GetCaption(), "\r\n", "  ", true) + ")";
  if (!AppHooks().SessionSaveDialog || !AppHooks().SessionSaveDialog(request)) return;
  // The dialog's choice is in request by now; a cancelled dialog has already returned, leaving the
  // session untouched.
  FSession->SaveToFile(request.FileName);
  MakeBatchFile = request.MakeBatchFile;
}
