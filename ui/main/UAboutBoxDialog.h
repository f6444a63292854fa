// The about box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TLinkLabel;

class TAboutBoxDialog : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBoxDialog(QWidget* parent = nullptr);

  // These pointers have no initialiser here, so the constructor must set each before anything
  // reads it.
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* VersionLabel;
  QLabel* HyperType;
  TLinkLabel* HyperLink;
  QPushButton* OKButton;
};
