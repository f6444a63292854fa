// The progress display of a run on a form's widgets: a progress bar, the
// text label (caption and tool tip), the notice label and the percent label.
// The widgets belong to the form; 64-bit counts are scaled into the bar's
// int range.
#pragma once

#include <QPointer>

#include "UProgressView.h"

class QLabel;
class QProgressBar;

class TWidgetProgressView : public TProgressView {
public:
  TWidgetProgressView(QProgressBar* bar, QLabel* text, QLabel* notice, QLabel* percent);

  void SetBarMaximum(int64_t n) override;
  int64_t BarMaximum() const override { return FMax; }
  void SetBarPosition(int64_t n) override;
  void SetText(const std::string& text) override;
  std::string Text() const override;
  void SetNotice(const std::string& text) override;
  void SetPercent(const std::string& text) override;

private:
  QPointer<QProgressBar> FBar;
  QPointer<QLabel> FText;
  QPointer<QLabel> FNotice;
  QPointer<QLabel> FPercent;
  int64_t FMax = 0;
  int64_t FDivisor = 1;
};
