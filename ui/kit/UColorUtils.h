// Colours as the forms give them: a 24-bit number laid out $BBGGRR (blue in
// the high byte, red in the low one), written "$804000" in form texts.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// 0x00BBGGRR -> QColor; bits above the low 24 are ignored.
QColor ColorFromBGR(uint32_t bgr);
// QColor -> 0x00BBGGRR.
uint32_t BGRFromColor(const QColor& color);
// "$BBGGRR" (hexadecimal after "$") or a decimal number; an invalid QColor
// for any other text.
QColor ColorFromText(const QString& text);
// "$BBGGRR" with six upper-case hexadecimal digits.
QString ColorToText(const QColor& color);
