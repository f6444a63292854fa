// The database information: type and server version of each connected
// side, with a button that copies them to the clipboard.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDBObjectFactory;

class TDBInfoDlg : public QDialog {
  Q_OBJECT
public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);

  // "DB Type: " + kind + CR LF + "Version: " + server version of a connected
  // side; empty otherwise.
  static std::string DBInfo(TDBObjectFactory* side);
  // Fills memInfo: "[Source DB]" and "[Target DB]" blocks of the connected
  // sides.
  void FormShow();
  void btnCopyClick();

  QTabWidget* pgcInfo;
  QWidget* tsInfo;
  QPlainTextEdit* memInfo;
  QPlainTextEdit* memHide;
  QToolBar* tlbInfo;
  QToolButton* btnClose;
  QToolButton* btnCopy;

protected:
  void showEvent(QShowEvent* event) override;
};
