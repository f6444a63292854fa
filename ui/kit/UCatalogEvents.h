// Tells the parts of the interface that list schemas and tables that the
// program has made one elsewhere (the import wizard's New Table, say), so
// that they read their lists again at once instead of after a Refresh.
#pragma once

#include <QObject>

class TCatalogEvents : public QObject {
  Q_OBJECT
public:
  // The program's one notifier.
  static TCatalogEvents& Instance();
  // Emits Changed on the program's notifier.
  static void Notify();

signals:
  void Changed();

private:
  TCatalogEvents() = default;
};
