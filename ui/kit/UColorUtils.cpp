/*
 * Converts between QColor and numbers or text with red in the low byte; alpha is not kept.
 */
#include "UColorUtils.h"

QColor ColorFromBGR(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

uint32_t BGRFromColor(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

// Accepts "$" hex or plain decimal: "$804000" gives red 0, green 64, blue 128. Unreadable text or
// a value above 0xFFFFFF gives an invalid colour.
QColor ColorFromText(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  uint value = 0;
  if (t.startsWith('$'))
    value = t.mid(1).toUInt(&ok, 16);
  else
    value = t.toUInt(&ok, 10);
  if (!ok || value > 0xFFFFFF) return QColor();
  return ColorFromBGR(value);
}

QString ColorToText(const QColor& color) {
  return "$" + QString::number(BGRFromColor(color), 16).toUpper().rightJustified(6, '0');
}
