// File-dialog filters as the forms write them, "Text (*.txt)|*.txt;*.csv|All
// (*.*)|*.*" (pairs of description and masks, joined by "|", masks by ";"),
// turned into Qt's "Text (*.txt *.csv);;All (*.*)".
#pragma once

#include <QString>
#include <QStringList>

// One Qt filter per pair. A description that already ends in a parenthesised
// list loses it: the masks of the pair are what the dialog filters by. A
// pair without masks filters by "*". An empty filter gives an empty list.
QStringList QtFileFilters(const QString& filter);
// The same, joined by ";;" as QFileDialog's static functions take them.
QString QtFileFilter(const QString& filter);
// The 1-based position of qtFilter among QtFileFilters(filter), as the forms
// count filter indexes; 0 when it is not among them.
int FileFilterIndex(const QString& filter, const QString& qtFilter);
