// The dialog that chooses the file a session is saved to, and whether a
// batch file is made right after ("Save && Make Batch File").
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class TFileNameEdit;

class TSessionSaveDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSessionSaveDlg(QWidget* parent = nullptr);

  // Shows the dialog modally; true when the user confirmed a file.
  bool Execute();
  // "Save && Make Batch File" was chosen.
  bool MakeBatchFile() const { return FMakeBatchFile; }

  // The session file check: a bare name goes to the per-user application
  // folder with its blanks made "_", a name without extension gets the
  // default extension (without its dot), and a file that does not exist yet
  // must be creatable. Empty when the name passes (name is then the file to
  // save to), else the message.
  static std::string CheckSessionFile(std::string& name, const std::string& defaultExt);

  QLabel* Label1;
  TFileNameEdit* edtSessionFile;
  QLabel* LblSessionDesc;
  QPushButton* BtnSave;
  QPushButton* BtnBatch;
  QPushButton* BtnCancel;

private:
  void BtnSaveClick();
  void BtnBatchClick();
  void BtnCancelClick();
  // The check on the field; the message and the focus when it fails.
  bool CheckFile();

  bool FConfirmed = false;
  bool FMakeBatchFile = false;
};
