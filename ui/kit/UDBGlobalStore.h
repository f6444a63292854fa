// Small operations that many dialogs share: whether the application has two
// distinct database sides, finding a child by its name with
// a clear error, focusing a control only when it can take the focus, fitting
// a combo box's drop-down list to its longest entry, and remembering the
// folder of a chosen file.
#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QWidget;
class TFileNameEdit;

class TDBGlobalStore {
public:
  TDBGlobalStore() = delete;

  // True when the application's source and destination database factories
  // are both set and are different objects (never in a product whose source
  // is text).
  static bool HasDistinctPair();

  // The descendant of owner named name; raises Exception "Can not find '" +
  // name + "' in '" + owner's name + "'" when there is none.
  static QObject* FindComponentOrFail(const QObject* owner, const QString& name);
  // The same, of a given class (a child of another class counts as missing).
  template <class T>
  static T* FindOrFail(const QObject* owner, const QString& name) {
    T* found = owner ? owner->findChild<T*>(name) : nullptr;
    if (!found) FailNotFound(owner, name);
    return found;
  }
  // Gives control the input focus only when it is enabled and visible.
  static void FocusIfPossible(QWidget* control);
  // The drop-down list becomes as wide as the widest item text plus the
  // width of "ok", in the combo box's font (never narrower than the box).
  static void FitComboDropDown(QComboBox* combo);
  // The folder of the edit's file name, with its trailing "/", becomes the
  // setting "LastOpenFolder" and the edit's InitialDir ("" for a bare name).
  static void RememberFileFolder(TFileNameEdit* edit);

private:
  [[noreturn]] static void FailNotFound(const QObject* owner, const QString& name);
};
