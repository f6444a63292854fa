// Saves one session: asks whether a changed session should be saved, and runs
// the session-save dialog.
#pragma once

#include <string>

class TTaskSession;

// What the session-save dialog shows and what the user chose.
struct TSessionSaveRequest {
  std::string FileName;     // in: the session's file; out: the chosen file
  std::string FileFilter;   // the file-dialog filter
  std::string DefaultExt;   // without the dot
  std::string InitialDir;   // the folder of FileName, when it has one
  std::string Description;  // "Save Session (" + caption on one line + ")"
  bool MakeBatchFile = false;  // out: "Save && Make Batch File" was chosen
};

class TSessionSaver {
public:
  explicit TSessionSaver(TTaskSession* session) : FSession(session) {}

  // False for a blank or unchanged session; otherwise AskSaveQuestion.
  bool AskSaveChangedSession();
  // "Save changed session now?" + CR LF + the caption; true on Yes.
  bool AskSaveQuestion();
  // The dialog; on OK the session saves itself to the chosen file.
  void Execute();

  bool MakeBatchFile = false;

private:
  TTaskSession* FSession;
};
