// A task the user set up and stored in a session file: its file, how files
// of its kind are stored, and the recent-sessions list it is remembered in.
#pragma once

#include <memory>
#include <string>

#include "USessionFileSetting.h"

class TMRUListFileStore;

class TTaskSession {
public:
  TTaskSession();
  virtual ~TTaskSession();
  TTaskSession(const TTaskSession&) = delete;
  TTaskSession& operator=(const TTaskSession&) = delete;

  TSessionFileSetting FileSetting;
  // The session file; empty until the session is saved or loaded.
  std::string FileName;

  // FileName := fileName; an existing file that holds something is first
  // copied to fileName + ".bak" (with the file's own permissions; a failed
  // copy is ignored). The empty file that the save dialog creates to test
  // the name is no earlier version: saving a new session writes no ".bak".
  // The file is remembered in the recent-sessions list.
  virtual void SaveToFile(const std::string& fileName);
  // FileName := fileName; the file is remembered.
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool Equals(const TTaskSession& other) const = 0;
  virtual void SaveModels(const std::string& fileName) = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> NewEmptyCopy() const = 0;
  virtual std::string Describe() const = 0;

  void SetMRUStore(TMRUListFileStore* store) { FMRUStore = store; }
  TMRUListFileStore* MRUStore() const { return FMRUStore; }
  void SetFileSetting(const TSessionFileSetting& setting) { FileSetting = setting; }
  // Adds FileName at the top of the recent-sessions list unless it is there
  // already (letter case ignored). A list that cannot be written is logged
  // and does not stop the caller.
  void RememberFile();
  // True without a file; otherwise true when a fresh copy loaded from the
  // file differs from this session.
  bool IsModified() const;
  // FileName when set, else Describe.
  std::string GetCaption() const;

private:
  TMRUListFileStore* FMRUStore = nullptr;
};

// Copies src to dst, replacing dst, and gives dst the permissions of src
// (a session file may hold logon settings that only its owner may read).
void CopyFileKeepingMode(const std::string& src, const std::string& dst);
