/*
 * Draws the steps of a wizard as a small tree of captioned boxes and lets the user click one. The
 * first and last steps stand in a left column, the others in a second one. Paint lays out the rows
 * and records each step's rectangle in FStepRects, which StepAt searches when ClickAt handles a
 * click. The setters change look or selection without calling OnChanging or OnChange; ClickAt
 * calls them.
 */
#include "WizardTree.h"

#include <QMouseEvent>
#include <QPainter>

#include "UColorUtils.h"
#include "UGuardedSlot.h"

TWizardTree::TWizardTree(QWidget* parent)
    : QWidget(parent),
      FItems({"Start", "First Page", "Second Page", "Finish"}),
      FColor(ColorFromBGR(0x000000)),
      FFontColor(ColorFromBGR(0xFFFFFF)),
      FLineColor(ColorFromBGR(0xFFFFFF)),
      FSelectedBoxColor(ColorFromBGR(0x00FF00)),
      FBoxColor(ColorFromBGR(0x808080)) {
  setObjectName("WizardTree");
  // Qt then skips erasing the background, so Paint must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(133, 140);
}

void TWizardTree::ApplyPageLook() {
  SetColor(ColorFromText("$804000"));
  SetFontColor(ColorFromBGR(0xFFFFFF));
  SetItemIndex(1);
  setMinimumWidth(160);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

// An unchanged value costs no repaint; a changed one also refreshes the size hints, which are
// computed from the measures.
template <class T>
void TWizardTree::Store(T& field, const T& value) {
  if (field == value) return;
  field = value;
  updateGeometry();
  update();
}

void TWizardTree::SetItems(const QStringList& items) {
  if (FItems == items) return;
  FItems = items;
  // The selection stays by position: with index 3, a new list of three steps clears it to -1, one
  // of four keeps it.
  if (FItemIndex >= FItems.size()) FItemIndex = -1;
  updateGeometry();
  update();
}

void TWizardTree::SetItemIndex(int index) {
  if (index < -1 || index >= FItems.size() || index == FItemIndex) return;
  FItemIndex = index;
  update();
}

void TWizardTree::SetColor(const QColor& c) { Store(FColor, c); }
void TWizardTree::SetFontColor(const QColor& c) { Store(FFontColor, c); }
void TWizardTree::SetLineColor(const QColor& c) { Store(FLineColor, c); }
void TWizardTree::SetSelectedBoxColor(const QColor& c) { Store(FSelectedBoxColor, c); }
void TWizardTree::SetBoxColor(const QColor& c) { Store(FBoxColor, c); }
void TWizardTree::SetBoxHeight(int v) { Store(FBoxHeight, v); }
void TWizardTree::SetBoxWidth(int v) { Store(FBoxWidth, v); }
void TWizardTree::SetHorizontalSpace(int v) { Store(FHorizontalSpace, v); }
void TWizardTree::SetVerticalSpace(int v) { Store(FVerticalSpace, v); }
void TWizardTree::SetTopMargin(int v) { Store(FTopMargin, v); }
void TWizardTree::SetLeftMargin(int v) { Store(FLeftMargin, v); }

// Rows are one box plus two vertical spaces apart. With top margin 5, space 4 and height 12, rows
// start at 9, 29 and 49.
int TWizardTree::RowTop(int i) const { return FTopMargin + FVerticalSpace + i * (FBoxHeight + 2 * FVerticalSpace); }

int TWizardTree::BoxLeft(int i) const {
  const int n = static_cast<int>(FItems.size());
  if (i == 0 || i == n - 1) return FLeftMargin + FHorizontalSpace;
  // One box width and one horizontal space right of the outer column: with margin 5, space 4 and
  // width 12, 25 instead of 9.
  return FLeftMargin + FBoxWidth + 2 * FHorizontalSpace;
}

int TWizardTree::StepAt(const QPoint& point) const {
  for (size_t i = 0; i < FStepRects.size(); ++i)
    if (FStepRects[i].contains(point)) return static_cast<int>(i);
  return -1;
}

QSize TWizardTree::minimumSizeHint() const {
  const int n = static_cast<int>(FItems.size());
  // Measured in bold, the font of the selected step, so the room is there whichever step is
  // selected.
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  int width = 0;
  for (int i = 0; i < n; ++i) {
    int textLeft = BoxLeft(i) + FBoxWidth + FHorizontalSpace;
    if (i == 0 || i == n - 1) textLeft += FHorizontalSpace + FBoxWidth / 2;
    width = std::max(width, textLeft + fm.horizontalAdvance(FItems[i]) + FLeftMargin);
  }
  const int height = n > 0 ? RowTop(n - 1) + std::max(FBoxHeight, fm.height()) + FVerticalSpace + FTopMargin : 0;
  return QSize(width, height);
}

QSize TWizardTree::sizeHint() const { return minimumSizeHint().expandedTo(QSize(133, 140)); }

void TWizardTree::paintEvent(QPaintEvent*) {
  GuardedCall([this] { Paint(); });
}

void TWizardTree::Paint() {
  QPainter p(this);
  const int n = static_cast<int>(FItems.size());
  FStepRects.resize(static_cast<size_t>(n));
  p.fillRect(rect(), FColor);
  const QFontMetrics fm(font());
  const int bw2 = FBoxWidth / 2;
  for (int i = 0; i < n; ++i) {
    const int left = BoxLeft(i);
    const int top = RowTop(i);
    // Provisional, with the plain font's width: DrawRow takes the position from it, then stores
    // the width of the font it really used.
    FStepRects[static_cast<size_t>(i)] =
        QRect(left, top, FBoxWidth + FHorizontalSpace + fm.horizontalAdvance(FItems[i]), FBoxHeight);
    DrawRow(p, i, i == FItemIndex);
    p.setPen(FLineColor);
    const int next = RowTop(i + 1);
    if (i == 0) {
      const int y = next - FVerticalSpace - FBoxHeight;
      // The middle of the second column's boxes. With a space smaller than the box height, the
      // line ends inside the next box, which is painted afterwards and covers that end.
      const int x = left + FHorizontalSpace + FBoxWidth + bw2;
      p.drawLine(left + FBoxWidth, y, x, y);
      p.drawLine(x, y, x, next + FVerticalSpace);
    } else if (i == n - 2) {
      const int x = left + bw2;
      p.drawLine(x, next - 2 * FVerticalSpace, x, next + FVerticalSpace);
      p.drawLine(x, next + FVerticalSpace, left - FBoxWidth - 1, next + FVerticalSpace);
    } else if (i < n - 1) {
      const int x = left + bw2;
      p.drawLine(x, next - 2 * FVerticalSpace, x, next);
    }
  }
  // The trunk from the first box down to the top of the last one.
  p.setPen(FLineColor);
  const int x = FLeftMargin + FHorizontalSpace + bw2;
  const int y = FTopMargin + FVerticalSpace + FBoxHeight;
  // The length reaches the last box's top. With four steps, top margin 5, height 12 and space 4,
  // 16 + 24 + 8 = 48 leads from 21 to 69, the RowTop of step 3.
  p.drawLine(x, y, x, y + 4 * FVerticalSpace + (n - 2) * FBoxHeight + 2 * FVerticalSpace * (n - 3));
}

void TWizardTree::DrawRow(QPainter& p, int i, bool selected) {
  const int n = static_cast<int>(FItems.size());
  if (i < 0 || i >= n) return;
  QRect& hit = FStepRects[static_cast<size_t>(i)];
  const int left = hit.left();
  const int top = hit.top();
  p.fillRect(QRect(left, top, FBoxWidth, FBoxHeight), selected ? FSelectedBoxColor : FBoxColor);
  int textLeft = left + FBoxWidth + FHorizontalSpace;
  // Starts the text one space to the right of the connecting line that passes beside the first and
  // last boxes.
  if (i == 0 || i == n - 1) textLeft += FHorizontalSpace + FBoxWidth / 2;
  QFont f = font();
  if (selected) f.setBold(true);
  p.setFont(f);
  const QFontMetrics fm(f);
  const int right = left + hit.width();
  if (right > textLeft) p.fillRect(QRect(textLeft, top, right - textLeft, FBoxHeight), FColor);
  p.setPen(FFontColor);
  const QString& text = FItems[i];
  const int textTop = top + (FBoxHeight - fm.height()) / 2;
  p.drawText(textLeft, textTop + fm.ascent(), text);
  hit = QRect(left, top, FBoxWidth + FHorizontalSpace + fm.horizontalAdvance(text), FBoxHeight);
}

void TWizardTree::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint point = event->position().toPoint();
    GuardedCall([&] { ClickAt(point); });
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TWizardTree::ClickAt(const QPoint& point) {
  const int found = StepAt(point);
  // Rectangles of steps removed since the last paint find nothing.
  if (found < 0 || found >= FItems.size() || found == FItemIndex) return;
  bool allow = true;
  if (OnChanging) OnChanging(this, found, allow);
  if (!allow) return;
  // Set before OnChange, so the handler already sees the new index.
  SetItemIndex(found);
  if (OnChange) OnChange(this);
}
