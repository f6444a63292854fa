// What the program-wide code asks of the interface, without depending on it.
// Every hook defaults to "no window": a command-line run never opens one.
// The interface layer fills them when it starts.
#pragma once

#include <functional>
#include <string>

class TTaskSession;

struct TAppHooks {
  // Runs the interface: creates the main window and the message loop, and
  // returns when the main window has closed. Unset: nothing to run.
  static std::function<void()>& RunInterface();
  // Opens the error report with a message. Unset: nothing opens.
  static std::function<void(const std::string&)>& ShowExceptionReport();
  // Attach and release the error memory log that decides whether a finished
  // run opens the error report; ClearErrorLog empties it.
  static std::function<void()>& StartErrorLog();
  static std::function<void()>& StopErrorLog();
  static std::function<void()>& ClearErrorLog();
  // Opens the error report with text when an error-level line was logged
  // since the error memory log was last cleared, then clears it.
  static std::function<void(const std::string&)>& ShowReportIfError();
  // Lets the interface handle pending messages (repaint, Stop) during long
  // work. Unset on the command line: nothing happens.
  static std::function<void()>& ProcessMessages();
  // A Yes/No question; true for Yes. Unset: no one to ask, the answer is No.
  static std::function<bool(const std::string&)>& ConfirmYesNo();
  // The application's session manager, for the run page: saving a session
  // (the save dialog, then the batch-file dialog when chosen; true when the
  // file exists afterwards) and the question whether to save a changed
  // session. Unset: the run page uses the session saver alone.
  static std::function<bool(TTaskSession*)>& SaveSession();
  static std::function<bool(TTaskSession*)>& AskSaveChangedSession();
  // The application's batch-file creator: its dialog with no session file
  // chosen yet (the main window's "Create Batch File"). Unset: nothing opens.
  static std::function<void()>& ShowBatchFileDialog();
};
