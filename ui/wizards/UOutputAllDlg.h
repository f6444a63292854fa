// The run page of a folder import: the run page with a second progress
// display that counts the files.
#pragma once

#include "UOutputDlg.h"

class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
  ~TOutputAllDlg() override;

  TProgressBatchOutputer& BatchOutputer() const { return *FBatchOutputer; }

  QProgressBar* pbBatch;
  QLabel* lblBatchPercent;
  QLabel* lblBatchMessage;
  QLabel* lblBatchNotify;

private:
  std::unique_ptr<TWidgetProgressView> FBatchView;
  std::unique_ptr<TProgressBatchOutputer> FBatchOutputer;
};
