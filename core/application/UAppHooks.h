// What the program-wide code asks of the interface, without depending on it,
// and the few objects the application object lends to it. Every hook
// defaults to "no window": a command-line run never opens one. The
// interface layer fills them when it starts, the application object the
// rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UScopedHooks.h"

class TBatchOptions;
class TDateFormatParser;
class TMRUListFileStore;
class TTaskSession;
struct TSessionSaveRequest;

struct TAppHooks {
  // Runs the interface: creates the main window and the message loop, and
  // returns when the main window has closed. Unset: nothing to run.
  std::function<void()> RunInterface;
  // Opens the error report with a message. Unset: nothing opens.
  std::function<void(const std::string&)> ShowExceptionReport;
  // Attach and release the error memory log that decides whether a finished
  // run opens the error report; ClearErrorLog empties it.
  std::function<void()> StartErrorLog;
  std::function<void()> StopErrorLog;
  std::function<void()> ClearErrorLog;
  // Opens the error report with text when an error-level line was logged
  // since the error memory log was last cleared, then clears it.
  std::function<void(const std::string&)> ShowReportIfError;
  // Lets the interface handle pending messages (repaint, Stop) during long
  // work. Unset on the command line: nothing happens.
  std::function<void()> ProcessMessages;
  // A Yes/No question; true for Yes. Unset: no one to ask, the answer is No.
  std::function<bool(const std::string&)> ConfirmYesNo;
  // The application's session manager, for the run page: saving a session
  // (the save dialog, then the batch-file dialog when chosen; true when the
  // file exists afterwards) and the question whether to save a changed
  // session. Unset: the run page uses the session saver alone.
  std::function<bool(TTaskSession*)> SaveSession;
  std::function<bool(TTaskSession*)> AskSaveChangedSession;
  // The application's batch-file creator: its dialog with no session file
  // chosen yet (the main window's "Create Batch File"). Unset: nothing opens.
  std::function<void()> ShowBatchFileDialog;
  // The session-save dialog of TSessionSaver; true when the user pressed
  // OK. Unset: nothing is saved.
  std::function<bool(TSessionSaveRequest& request)> SessionSaveDialog;
  // The batch-file dialog of TBatchFileCreator, modal, with the options
  // (and the session file, which also proposes the log and batch file
  // names, when not empty). Unset: nothing opens.
  std::function<void(TBatchOptions& options, const std::string& kind, const std::string& sessionFile)>
      BatchFileDialog;
  // The text viewer of ShowFileInViewer: a caption and the text. Unset:
  // nothing is shown.
  std::function<void(const std::string& caption, const std::string& text)> ShowTextViewer;
  // Downloads url into fileName for a URL source (TFileSourceOptions),
  // replacing the file; failures raise. The URL layer installs it; without
  // one a download fails with a clear message.
  std::function<void(const std::string& url, const std::string& fileName)> DownloadSource;
  // Makes the date-format parser of a database kind. The database layer's
  // maker is filled at start-up; unset (or when it answers null) every kind
  // gets the neutral parser.
  std::function<std::unique_ptr<TDateFormatParser>(const std::string& dbType)> DateFormatParserFactory;
  // The recent-sessions list new sessions take (not owned; null: none). The
  // session manager sets it.
  TMRUListFileStore* DefaultMRUStore = nullptr;
};

// The program's one set.
TAppHooks& AppHooks();

// A blank set for a test's lifetime; the previous set comes back after it.
using TScopedAppHooks = TScopedHooks<TAppHooks, &AppHooks>;

// Shows the file (its first lineCount lines when that is fewer than all)
// in the interface's text viewer (ShowTextViewer); without one nothing is
// shown.
void ShowFileInViewer(const std::string& fileName, int64_t lineCount);
