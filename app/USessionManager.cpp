/*
 * Saves task sessions through a TSessionSaver, offers the batch-file dialog afterwards and
 * publishes the saved-task store as the default one.
 */
#include "USessionManager.h"

#include "UAppHooks.h"
#include "UBatchFileCreator.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "USessionSaver.h"
#include "UTaskSession.h"

TSessionManager::TSessionManager()
    : FTaskList("task", 5), FSavedTaskStore(GetAppDataDir() + "saved_tasks.txt", 5) {
  AppHooks().DefaultMRUStore = &FSavedTaskStore;
}

TSessionManager::~TSessionManager() {
  // Clears the hook only if it still points to this object's store, leaving a store published
  // later in place.
  if (AppHooks().DefaultMRUStore == &FSavedTaskStore) AppHooks().DefaultMRUStore = nullptr;
}

bool TSessionManager::AskSaveChangedSession(TTaskSession* session) {
  return TSessionSaver(session).AskSaveChangedSession();
}

bool TSessionManager::SaveSession(TTaskSession* session) {
  TSessionSaver saver(session);
  saver.Execute();
  // Success is judged by a named file existing on disk.
  const bool saved = !session->FileName.empty() && FileExists(session->FileName);
  if (saved && saver.MakeBatchFile && FBatchFileCreator) FBatchFileCreator->ShowBatchFileDialogFor(session->FileName);
  return saved;
}
