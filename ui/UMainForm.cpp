#include "UMainForm.h"

TMainForm::TMainForm(const QString& title, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(title);
  resize(1000, 700);
}
