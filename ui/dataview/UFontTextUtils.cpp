/*
 * Turns a font and its colour into one line of settings text and back. FontToText writes the parts
 * in a fixed order; TextToFont finds them from left to right by their commas, quotes and brackets,
 * each search starting after the part before. Colours go through a table of names first and
 * through the general colour text otherwise.
 */
#include "UFontTextUtils.h"

#include <QStringList>
#include <utility>

#include "UColorUtils.h"

namespace {

// The colour constants a settings text may name ($BBGGRR values).
const std::pair<const char*, uint32_t> kColorNames[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
};

// The character set written for every font ("DEFAULT_CHARSET").
constexpr int kCharSet = 1;

// Pure red is 0x0000FF in this byte order and gives "clRed"; a colour outside the table gets the
// text of ColorToText.
QString ColorName(const QColor& color) {
  const uint32_t bgr = BGRFromColor(color);
  for (const auto& [name, value] : kColorNames)
    if (value == bgr) return QString::fromLatin1(name);
  return ColorToText(color);
}

QColor ColorFromName(const QString& text) {
  for (const auto& [name, value] : kColorNames)
    if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return ColorFromBGR(value);
  return ColorFromText(text);
}

}  // namespace

// Bold italic Arial at 10 points in black gives: 1, "Arial", 10, [Bold|Italic], [clBlack]. A font
// without styles gets empty brackets.
QString FontToText(const QFont& font, const QColor& color, bool withColor) {
  QString styles;
  if (font.bold()) styles += "|Bold";
  if (font.italic()) styles += "|Italic";
  if (font.underline()) styles += "|Underline";
  if (font.strikeOut()) styles += "|Strikeout";
  // Each style brings its own bar, so the first one is cut off.
  if (!styles.isEmpty()) styles.remove(0, 1);
  const int size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
  QString text = QStringLiteral("%1, \"%2\", %3, [%4]").arg(kCharSet).arg(font.family()).arg(size).arg(styles);
  if (withColor) text += QStringLiteral(", [%1]").arg(ColorName(color));
  return text;
}

bool TextToFont(const QString& text, QFont& font, QColor& color, bool withColor) {
  // 1, "Name", 10, [styles][, [colour]]
  const qsizetype c1 = text.indexOf(',');
  if (c1 < 0) return false;
  bool ok = false;
  // The first part must be a number, but its value is not used.
  text.left(c1).trimmed().toInt(&ok);
  if (!ok) return false;
  const qsizetype q1 = text.indexOf('"', c1 + 1);
  if (q1 < 0) return false;
  const qsizetype q2 = text.indexOf('"', q1 + 1);
  if (q2 < 0) return false;
  const QString name = text.mid(q1 + 1, q2 - q1 - 1);
  // Searched from the closing quote on, so a comma inside the font name does no harm.
  const qsizetype c2 = text.indexOf(',', q2 + 1);
  if (c2 < 0) return false;
  const qsizetype c3 = text.indexOf(',', c2 + 1);
  const int size = text.mid(c2 + 1, (c3 < 0 ? text.size() : c3) - c2 - 1).trimmed().toInt(&ok);
  // The comma after the size is required, because the styles' brackets must follow even when
  // empty.
  if (!ok || size <= 0 || c3 < 0) return false;
  const qsizetype b1 = text.indexOf('[', c3 + 1);
  const qsizetype b2 = b1 < 0 ? -1 : text.indexOf(']', b1 + 1);
  if (b2 < 0) return false;
  // The bar in front lets the first style match like the rest: "Bold|Italic" becomes
  // "|Bold|Italic", and the tests below look for "|Bold" and "|Italic".
  const QString styles = "|" + text.mid(b1 + 1, b2 - b1 - 1);
  QColor newColor = color;
  if (withColor) {
    const qsizetype b3 = text.indexOf('[', b2 + 1);
    // Without a colour part the caller's colour stays; one that is there but cannot be read fails
    // the whole text. A missing closing bracket reads to the end.
    if (b3 >= 0) {
      const qsizetype b4 = text.indexOf(']', b3 + 1);
      QColor parsed = ColorFromName(text.mid(b3 + 1, (b4 < 0 ? text.size() : b4) - b3 - 1).trimmed());
      if (!parsed.isValid()) return false;
      newColor = parsed;
    }
  }
  // Starts from the caller's font, so an empty name keeps its family and properties not in the
  // text survive.
  QFont f = font;
  if (!name.isEmpty()) f.setFamily(name);
  f.setPointSize(size);
  f.setBold(styles.contains("|Bold"));
  f.setItalic(styles.contains("|Italic"));
  f.setUnderline(styles.contains("|Underline"));
  f.setStrikeOut(styles.contains("|Strikeout"));
  // Both results are written only here, so a false return leaves the caller's font and colour as
  // they were.
  font = f;
  color = newColor;
  return true;
}
