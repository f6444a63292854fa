/*
 * Splits a form's filter at "|" into pairs and rebuilds each as one Qt filter; the joined string
 * and the index lookup both derive from that list, so they agree on order and spelling.
 */
#include "UFileFilter.h"

namespace {
QString StripTrailingMaskList(const QString& description) {
  const QString text = description.trimmed();
  if (!text.endsWith(')')) return text;
  const qsizetype open = text.lastIndexOf('(');
  // At position 0 the list is the whole description, so "(*.txt)" is kept rather than emptied.
  if (open <= 0) return text;
  return text.left(open).trimmed();
}
}  // namespace

QStringList QtFileFilters(const QString& filter) {
  QStringList result;
  if (filter.isEmpty()) return result;
  const QStringList parts = filter.split('|');
  // Pairs take two parts each; a last description without a partner still yields a filter, on "*".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QStringList masks;
    if (i + 1 < parts.size()) {
      for (const QString& m : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
        const QString mask = m.trimmed();
        if (!mask.isEmpty()) masks << mask;
      }
    }
    if (masks.isEmpty()) masks << "*";
    QString description = StripTrailingMaskList(parts[i]);
    if (description.isEmpty()) description = masks.join(' ');
    result << description + " (" + masks.join(' ') + ")";
  }
  return result;
}

QString QtFileFilter(const QString& filter) { return QtFileFilters(filter).join(";;"); }

int FileFilterIndex(const QString& filter, const QString& qtFilter) {
  const QStringList filters = QtFileFilters(filter);
  const qsizetype i = filters.indexOf(qtFilter);
  return i < 0 ? 0 : static_cast<int>(i) + 1;
}
