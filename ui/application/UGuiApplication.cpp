#include "UGuiApplication.h"

#include <clocale>

#include "UGuardedSlot.h"

TGuiApplication::TGuiApplication(int& argc, char** argv, const QString& title) : QApplication(argc, argv) {
  // QApplication calls setlocale(LC_ALL, ""): the lower layers' printf and
  // strtod family would then write and read "1,5" under a German locale.
  std::setlocale(LC_NUMERIC, "C");
  setApplicationName(title);
  setApplicationDisplayName(title);
}

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    RouteException(CurrentExceptionMessage());
  }
  return false;
}
