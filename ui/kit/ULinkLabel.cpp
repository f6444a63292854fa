/*
 * Styles a label as a link and routes a left click and the Return, Enter and Space keys into
 * Activate, run inside GuardedCall.
 */
#include "ULinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "UGuardedSlot.h"
#include "UInteraction.h"

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(p);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing the button outside the label does not activate it, so the user can drag away to
  // cancel.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    GuardedCall([this] { Activate(); });
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    GuardedCall([this] { Activate(); });
    return;
  }
  QLabel::keyPressEvent(event);
}

void TLinkLabel::Activate() {
  // Emitted first, so a directly connected slot can still set or clear Url before it is tested.
  emit Clicked();
  if (!Url.isEmpty()) TInteraction::Current().OpenUrl(Url);
}
