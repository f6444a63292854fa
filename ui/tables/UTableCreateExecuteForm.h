// The window that shows the script the table creator built, lets the user
// change it, and runs it: "Execute" runs the editor's whole text, "Cancel"
// closes. Its status ("created", "failed", "canceled") tells the
// create-table dialog what happened, and keeps its value from one showing to
// the next.
#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class TSqlEditor;
class TTableCreator;

// How the last showing ended; it keeps its value from one showing to the
// next.
enum class TTableCreateStatus {
  None,      // never executed nor cancelled
  Created,   // the script ran
  Failed,    // the creator answered false
  Canceled,  // closed without creating
};

class TTableCreateExecuteForm : public QDialog {
  Q_OBJECT
public:
  explicit TTableCreateExecuteForm(QWidget* parent = nullptr);

  // Not owned.
  void SetTableCreator(TTableCreator* creator) { FCreator = creator; }
  // The creator builds its definition; the script goes into the editor and
  // the window is shown modally.
  void ShowSql();
  TTableCreateStatus Status() const { return FStatus; }
  // Esc is Cancel.
  void reject() override;

  TSqlEditor* edtSql;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

private:
  // Runs the script. An error of the database is not caught here: it goes to
  // the application's handling of unexpected errors, the window stays open
  // and the status keeps its value.
  void BitBtn1Click();
  void BitBtn2Click();

  TTableCreator* FCreator = nullptr;
  TTableCreateStatus FStatus = TTableCreateStatus::None;
};
