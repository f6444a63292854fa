/*
 * Turns CR LF and lone CR line ends into LF.
 */
#include "UMemoText.h"

QString MemoText(const std::string& text) {
  QString s = QString::fromStdString(text);
  // Pairs go first; otherwise each CR LF would become two line breaks.
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}
