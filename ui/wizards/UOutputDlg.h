// The last step of the import wizards, "Convert Data": asks "Start
// Converting?" at every forward entry, runs the session the earlier pages
// built, shows its progress and output, and afterwards lets the user look at
// the written data, save the session and close the wizard. TOutputDlg serves
// one-to-one wizards; TOutputAllDlg (UOutputAllDlg.h) adds the progress over
// the files of a folder import.
#pragma once

#include <memory>

#include "UWizardDlg.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;
class TConvertSessionExecutor;
class TMemoLinesView;
class TProgressBatchOutputer;
class TProgressConvertOutputer;
class TTableDestDataViewer;
class TWidgetProgressView;

class TOutputDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOutputDlg(QWidget* parent = nullptr);
  ~TOutputDlg() override;

  // Every forward entry asks the start question again.
  void LoadFromSession() override;
  void SaveToSession() override {}
  // The page was shown: the start question when one is pending.
  void FormActivate();
  // The run of the wizard's session; a second start while running is
  // ignored. The buttons come back however the run ends.
  void RunConvert();

  bool Running() const { return FRunning; }
  bool StartPending() const { return FStartPending; }
  // Refused while a run lasts, also while a stopped run unwinds (Close
  // pressed then closes the page once the run has returned).
  bool CanClose() const override { return !FRunning; }
  bool CloseRequested() const { return FCloseRequested; }

  void btnStopClick();
  void btnViewClick();
  void btnSaveConfigClick();
  void btnCloseClick();

  TConvertSessionExecutor& Executor() const { return *FExecutor; }
  TProgressConvertOutputer& Outputer() const { return *FOutputer; }
  TTableDestDataViewer* DataViewer() const { return FDataViewer.get(); }

  QPushButton* btnStop;
  QPushButton* btnClose;
  QPushButton* btnSaveConfig;
  QPushButton* btnView;
  QLabel* lblMessage;
  QLabel* lblNotify;
  QProgressBar* pbConvert;
  QLabel* lblPercent;
  QLabel* lbl1;
  QPlainTextEdit* memOutput;

protected:
  void showEvent(QShowEvent* event) override;
  void FormClose() override;
  // The work area and its layout, for the second progress group of
  // TOutputAllDlg.
  QWidget* WorkArea() const { return FWork; }
  QVBoxLayout* WorkLayout() const { return FWorkLayout; }

  std::unique_ptr<TConvertSessionExecutor> FExecutor;
  std::unique_ptr<TProgressConvertOutputer> FOutputer;

private:
  void SetRunning(bool running);

  bool FRunning = false;
  bool FAsking = false;
  bool FStartPending = false;
  bool FRunEnded = false;
  // Close was pressed while the run unwound.
  bool FCloseRequested = false;
  std::unique_ptr<TWidgetProgressView> FProgressView;
  std::unique_ptr<TMemoLinesView> FLinesView;
  std::unique_ptr<TTableDestDataViewer> FDataViewer;
  QWidget* FWork = nullptr;
  QVBoxLayout* FWorkLayout = nullptr;
};
