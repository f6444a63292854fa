// The step list of a wizard page: a column of boxes joined by lines, one per
// step, the selected step's box in a highlight colour and its text in bold.
// The first and last steps sit at the left edge, the steps between them are
// indented. A click on a step's box or text selects it, unless OnChanging
// refuses. The control draws everything itself.
#pragma once

#include <QColor>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class TWizardTree : public QWidget {
  Q_OBJECT
public:
  using TChangingEvent = std::function<void(TWizardTree* sender, int newIndex, bool& allow)>;
  using TChangeEvent = std::function<void(TWizardTree* sender)>;

  explicit TWizardTree(QWidget* parent = nullptr);

  // The look every wizard page gives its step list: at least 160 wide and
  // as tall as its page (docked left), dark blue panel ($804000), the
  // second step selected; lines, boxes and sizes as the defaults.
  void ApplyPageLook();

  const QStringList& Items() const { return FItems; }
  // Copies the steps; ItemIndex is kept when it still names a step, else -1.
  void SetItems(const QStringList& items);
  int ItemIndex() const { return FItemIndex; }
  // -1 (none) up to Items().size() - 1; any other value is ignored.
  void SetItemIndex(int index);

  // The panel's background and text colours.
  QColor Color() const { return FColor; }
  void SetColor(const QColor& c);
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(const QColor& c);
  QColor LineColor() const { return FLineColor; }
  void SetLineColor(const QColor& c);
  QColor SelectedBoxColor() const { return FSelectedBoxColor; }
  void SetSelectedBoxColor(const QColor& c);
  QColor BoxColor() const { return FBoxColor; }
  void SetBoxColor(const QColor& c);
  int BoxHeight() const { return FBoxHeight; }
  void SetBoxHeight(int v);
  int BoxWidth() const { return FBoxWidth; }
  void SetBoxWidth(int v);
  int HorizontalSpace() const { return FHorizontalSpace; }
  void SetHorizontalSpace(int v);
  int VerticalSpace() const { return FVerticalSpace; }
  void SetVerticalSpace(int v);
  int TopMargin() const { return FTopMargin; }
  void SetTopMargin(int v);
  int LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(int v);
  QString Version() const { return "1.0"; }
  // Read-only: the argument is ignored.
  void SetVersion(const QString&) {}

  // Before the selection changes by a click; clearing allow refuses it.
  TChangingEvent OnChanging;
  // After a click changed the selection.
  TChangeEvent OnChange;

  // Geometry of row i: its top and the left edge of its box.
  int RowTop(int i) const;
  int BoxLeft(int i) const;
  // The hit rectangles of the last paint (left, top, right, bottom as the
  // drawing counts them: right and bottom lie just outside).
  const std::vector<QRect>& StepRects() const { return FStepRects; }
  // The step whose hit rectangle holds point; -1 for none.
  int StepAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Paint();
  void DrawRow(class QPainter& painter, int i, bool selected);
  void ClickAt(const QPoint& point);
  template <class T>
  void Store(T& field, const T& value);

  QStringList FItems;
  int FItemIndex = 0;
  QColor FColor;
  QColor FFontColor;
  QColor FLineColor;
  QColor FSelectedBoxColor;
  QColor FBoxColor;
  int FBoxHeight = 17;
  int FBoxWidth = 16;
  int FHorizontalSpace = 4;
  int FVerticalSpace = 8;
  int FTopMargin = 4;
  int FLeftMargin = 4;
  // Hit rectangles as (left, top, right, bottom) with right/bottom exclusive.
  std::vector<QRect> FStepRects;
};
