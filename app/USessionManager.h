// The application's session bookkeeping: the recent-sessions list, the
// question whether to save a changed session, and saving a session with the
// optional batch file.
#pragma once

#include <memory>

#include "UMRUListFileStore.h"
#include "UStoreInfoMRUList.h"

class TBatchFileCreator;
class TTaskSession;

class TSessionManager {
public:
  // Loads "saved_tasks.txt" (five sessions) and makes it the store every
  // session records its files in.
  TSessionManager();
  ~TSessionManager();
  TSessionManager(const TSessionManager&) = delete;
  TSessionManager& operator=(const TSessionManager&) = delete;

  void SetBatchFileCreator(TBatchFileCreator* creator) { FBatchFileCreator = creator; }
  bool AskSaveChangedSession(TTaskSession* session);
  // True when the session's file exists afterwards; then, when the user chose
  // it, the batch-file dialog for that file.
  bool SaveSession(TTaskSession* session);

  TMRUListFileStore& SavedTaskStore() { return FSavedTaskStore; }

private:
  TBatchFileCreator* FBatchFileCreator = nullptr;
  TStoreInfoMRUList FTaskList;
  TMRUListFileStore FSavedTaskStore;
};
