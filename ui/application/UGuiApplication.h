// The interface library's application object. Every exception that reaches
// the event loop (an event handler that raised) goes to the application
// object's HandleException instead of ending the program; the numeric
// formatting of the lower layers stays that of the "C" locale although Qt
// takes the user's locale for everything else.
#pragma once

#include <QApplication>

class TGuiApplication : public QApplication {
  Q_OBJECT
public:
  // title: the application's display name (window titles, message boxes).
  TGuiApplication(int& argc, char** argv, const QString& title);

  bool notify(QObject* receiver, QEvent* event) override;
};
