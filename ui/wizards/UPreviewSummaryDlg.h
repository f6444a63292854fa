// The summary page of a table destination: the summary page with the first
// rows of the source under their destination column names, and a log file
// that may not be the source or destination file.
#pragma once

#include "USimpleSummaryDlg.h"

class TDestOptions;
class TSourceOptions;
class TStringGrid;

class TPreviewSummaryDlg : public TSimpleSummaryDlg {
  Q_OBJECT
public:
  explicit TPreviewSummaryDlg(QWidget* parent = nullptr);

  void LoadFromSession() override;
  // The log file is neither the source file nor the destination file
  // (however the path is written; letter case counts); a message and false
  // otherwise.
  bool CheckLogFile();

  // Column widths never pass this by a value of their own beyond one step.
  static constexpr int MaxColumnWidth = 300;

  QLabel* Label2;
  TStringGrid* grdPreview;

protected:
  void BuildPreview() override;
  void btnNextClick() override;

private:
  void AdjustColumnWidth(int col, const QString& text);

  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
};
