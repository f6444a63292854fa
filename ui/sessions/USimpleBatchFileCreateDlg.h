// The batch-file dialog: session, log and batch file names; OK writes the
// batch file (a shell script) and shows it; "Schedule Task" writes it and
// hands it to the external scheduling program, offered only when that
// program is found on PATH.
#pragma once

#include <QString>

#include "UBatchFileCreateDlg.h"

class QLabel;
class QPushButton;

class TSimpleBatchFileCreateDlg : public TBatchFileCreateDlg {
  Q_OBJECT
public:
  // The scheduling program's name, looked up on PATH.
  static constexpr const char* SchedulerName = "Chronoplan";

  explicit TSimpleBatchFileCreateDlg(QWidget* parent = nullptr);

  void SetFilters() override;
  bool Execute() override;
  // The scheduling program's full path when PATH has it, else empty.
  static QString FindScheduler();

  QLabel* lblSessionFile;
  QLabel* lblLogFile;
  QLabel* LblBatchFile;
  TFileNameEdit* edtSessionFile;
  TFileNameEdit* edtLogFile;
  TFileNameEdit* edtBatchFile;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  QPushButton* BtnScheduleTask;

private:
  void BtnOKClick();
  // The batch file, then the scheduler started with "application=" + the
  // batch file as its one argument (no shell) and waited for; created when
  // it ended normally with status 0.
  void BtnScheduleTaskClick();
  void BtnCancelClick();

  QString FScheduler;
};
