// The "Summary" step: what the session will do, which rows it converts
// (all, or a part after skipped rows), how many errors it allows and where
// its log goes. The number fields cover every value a session can hold.
// TPreviewSummaryDlg adds the preview of the first rows under their
// destination names and the log-file check.
#pragma once

#include "UWizardDlg.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TFileNameEdit;

class TSimpleSummaryDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);

  void LoadFromSession() override;
  void SaveToSession() override;

  QLabel* lbl1;
  QPlainTextEdit* memSummary;
  QLabel* lblConvertRows;
  QComboBox* cbbConvertRows;
  QSpinBox* edtConvertRows;
  QLabel* lblSkipRows;
  QSpinBox* edtSkipRows;
  QLabel* lblErrorsToAllow;
  QSpinBox* edtErrorsToAllow;
  QLabel* lblLogFile;
  TFileNameEdit* edtLogFile;

protected:
  // Between the settings and the bottom panel; the preview page adds its
  // grid here.
  QVBoxLayout* WorkLayout() const { return FWorkLayout; }
  // The preview page builds its grid between these steps.
  virtual void BuildPreview() {}

  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
  TConvertMiscOptions* MiscOptions = nullptr;

private:
  void FormCreate();

  QVBoxLayout* FWorkLayout = nullptr;
};
