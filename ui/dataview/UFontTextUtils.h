// A font as one settings text and back:
//   1, "Courier New", 10, [Bold|Italic], [clBlack]
// character set, name, size in points, styles and, with colour, the colour
// as a constant name ("clBlack") or "$BBGGRR".
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

QString FontToText(const QFont& font, const QColor& color, bool withColor = true);
// Parses such a text into font (and color, with colour). A text that does not
// have that shape leaves both unchanged and returns false.
bool TextToFont(const QString& text, QFont& font, QColor& color, bool withColor = true);
