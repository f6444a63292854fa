/*
 * Helpers without state of their own, called directly by dialogs. Lookups by name end in one
 * throwing path, so callers need no null check; the helpers that act on a widget quietly do
 * nothing for a null pointer.
 */
#include "UDBGlobalStore.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QWidget>

#include "UAppConfig.h"
#include "UAppSlots.h"
#include "UFileNameEdit.h"
#include "UPaths.h"
#include "USysUtils.h"

bool TDBGlobalStore::HasDistinctPair() {
  TDBObjectFactory* source = AppSlots().SourceDBObjectFactory;
  TDBObjectFactory* dest = AppSlots().DestDBObjectFactory;
  return source && dest && source != dest;
}

QObject* TDBGlobalStore::FindComponentOrFail(const QObject* owner, const QString& name) {
  return FindOrFail<QObject>(owner, name);
}

// A null owner is reported too, with an empty name between the quotes.
void TDBGlobalStore::FailNotFound(const QObject* owner, const QString& name) {
  const QString ownerName = owner ? owner->objectName() : QString();
  throw Exception("Can not find '" + name.toStdString() + "' in '" + ownerName.toStdString() + "'");
}

void TDBGlobalStore::FocusIfPossible(QWidget* control) {
  if (control && control->isEnabled() && control->isVisible()) control->setFocus();
}

void TDBGlobalStore::FitComboDropDown(QComboBox* combo) {
  if (!combo) return;
  const QFontMetrics fm(combo->font());
  int widest = 0;
  // An empty combo leaves widest at 0, so the box's own width wins below. With a widest text of
  // 120, 14 for "ok" and a box of 100 the list gets 134.
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
  const int width = widest + fm.horizontalAdvance("ok");
  combo->view()->setMinimumWidth(std::max(width, combo->width()));
}

void TDBGlobalStore::RememberFileFolder(TFileNameEdit* edit) {
  if (!edit) return;
  const std::string folder = ExtractFilePath(edit->FileName().toStdString());
  SetLastOpenFolder(folder);
  edit->InitialDir = QString::fromStdString(folder);
}
