#include "USessionSaver.h"

#include "UAppHooks.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTaskSession.h"

TSessionSaver::TDialog& TSessionSaver::SaveDialog() {
  static TDialog dialog;
  return dialog;
}

bool TSessionSaver::AskSaveChangedSession() {
  if (FSession->IsBlank() || !FSession->IsModified()) return false;
  return AskSaveQuestion();
}

bool TSessionSaver::AskSaveQuestion() {
  if (!TAppHooks::ConfirmYesNo()) return false;
  return TAppHooks::ConfirmYesNo()("Save changed session now?\r\n" + FSession->GetCaption());
}

void TSessionSaver::Execute() {
  TSessionSaveRequest request;
  request.FileName = FSession->FileName;
  request.FileFilter = FSession->FileSetting.FileFilter;
  request.DefaultExt = FSession->FileSetting.FileExt;
  if (!request.FileName.empty()) request.InitialDir = ExtractFileDir(request.FileName);
  request.Description = "Save Session (" + StringReplace(FSession->GetCaption(), "\r\n", "  ", true) + ")";
  if (!SaveDialog() || !SaveDialog()(request)) return;
  FSession->SaveToFile(request.FileName);
  MakeBatchFile = request.MakeBatchFile;
}
