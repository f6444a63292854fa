/*
 * Shows progress on widgets it doesn't own, skipping those that are null or already destroyed,
 * which QPointer turns to null. SetBarMaximum has to come before SetBarPosition, as it sets the
 * limit and the divisor that positions are clamped and scaled by.
 */
#include "UWidgetProgressView.h"

#include <QLabel>
#include <QProgressBar>
#include <climits>

TWidgetProgressView::TWidgetProgressView(QProgressBar* bar, QLabel* text, QLabel* notice, QLabel* percent)
    : FBar(bar), FText(text), FNotice(notice), FPercent(percent) {}

void TWidgetProgressView::SetBarMaximum(int64_t n) {
  FMax = n < 0 ? 0 : n;
  // Adding 1 keeps the quotient within int: 5,000,000,000 / 2,147,483,647 is 2, so the divisor is
  // 3 and the bar ends at 1,666,666,666.
  FDivisor = FMax > INT_MAX ? FMax / INT_MAX + 1 : 1;
  if (FBar) FBar->setRange(0, static_cast<int>(FMax / FDivisor));
}

void TWidgetProgressView::SetBarPosition(int64_t n) {
  if (!FBar) return;
  const int64_t clamped = n < 0 ? 0 : (n > FMax ? FMax : n);
  FBar->setValue(static_cast<int>(clamped / FDivisor));
}

void TWidgetProgressView::SetText(const std::string& text) {
  if (!FText) return;
  const QString t = QString::fromStdString(text);
  FText->setText(t);
  FText->setToolTip(t);
}

std::string TWidgetProgressView::Text() const { return FText ? FText->text().toStdString() : std::string(); }

void TWidgetProgressView::SetNotice(const std::string& text) {
  if (FNotice) FNotice->setText(QString::fromStdString(text));
}

void TWidgetProgressView::SetPercent(const std::string& text) {
  if (FPercent) FPercent->setText(QString::fromStdString(text));
}
