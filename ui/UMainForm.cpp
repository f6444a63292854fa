#include "UMainForm.h"

#include "UTabulon.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromUtf8(TTabulon::DisplayName));
  resize(1000, 700);
}
