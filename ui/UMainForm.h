// The program's main window.
#pragma once

#include <QMainWindow>

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // title: the product's display name.
  explicit TMainForm(const QString& title, QWidget* parent = nullptr);
};
