// The base of the batch-file dialogs: it holds the batch options the dialog
// fills (not owned here: the batch-file creator that opened the dialog owns
// them), the kind ("task" files pass their file under the key "task"), and
// proposes the log and batch file names from the session file. A concrete
// form points the base's fields at its controls and adds the filters and the
// modal run.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class TBatchOptions;
class TFileNameEdit;

class TBatchFileCreateDlg : public QDialog {
  Q_OBJECT
public:
  explicit TBatchFileCreateDlg(QWidget* parent = nullptr) : QDialog(parent) {}

  // The batch file's extension: a shell script here.
  static constexpr const char* BatchExt = ".sh";
  // Asked (Yes/No) before anything is written when a logon's password is
  // not to be saved; Yes saves it with the logon, No goes on without it.
  static constexpr const char* PasswordQuestion =
      "The batch file cannot log on: the password is not saved.\n\n"
      "Save the password in the session file?\n"
      "It is stored enciphered, in a file only you can read.\n"
      "No makes the batch file without it: its runs will fail to log on.";

  void SetBatchOptions(TBatchOptions* options) { FBatchOptions = options; }
  TBatchOptions* BatchOptions() const { return FBatchOptions; }
  // "task" (any case): the label reads "Task File" and the options' key
  // becomes "task"; any other kind keeps "session".
  void SetKind(const std::string& kind);
  // The session file, the proposed log and batch names, then the filters.
  void SetSessionFile(const std::string& fileName);
  // The session file's suffix replaced by ".log" or the batch extension (or
  // the suffix appended when the name has none); only the suffix, never a
  // part of a folder name.
  static std::string ProposedName(const std::string& sessionFile, const std::string& ext);

  virtual void SetFilters() = 0;
  // Shows the dialog modally; true when the batch file was made (and, for
  // the scheduler, handed over).
  virtual bool Execute() = 0;
  bool Created() const { return FCreated; }

protected:
  // The batch action of OK and Schedule Task: the options get the three
  // names and check them; a file equal to another is refused (the run would
  // write its log over the session or the script); the message shows and
  // nothing is written when a check fails. Otherwise, when a password is
  // not saved, PasswordQuestion decides whether it is; then the batch file
  // is made.
  bool MakeBatchFile();

  QLabel* FSessionLabel = nullptr;
  TFileNameEdit* FSessionEdit = nullptr;
  TFileNameEdit* FLogEdit = nullptr;
  TFileNameEdit* FBatchEdit = nullptr;
  bool FCreated = false;
  TBatchOptions* FBatchOptions = nullptr;
};
