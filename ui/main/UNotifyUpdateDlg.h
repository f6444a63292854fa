// The notice that shows the result of a version check.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TLinkLabel;

class TNotifyUpdateDlg : public QDialog {
  Q_OBJECT
public:
  explicit TNotifyUpdateDlg(QWidget* parent = nullptr);

  // The daily check at the main window's creation: a notice only when a
  // new version exists.
  static void NotifyUpdateAuto();
  // "Check Update": always asks, and always tells: a newer version, the
  // latest version, or that the version could not be checked and why.
  static void CheckUpdateManually();

  // The texts for a newer version, for an up-to-date program, and for a
  // check that found out nothing (why: the checker's CheckError).
  void ShowNewVersion(const std::string& latestVersion);
  void ShowUpToDate(const std::string& currentVersion);
  void ShowNotChecked(const std::string& currentVersion, const std::string& reason);

  QLabel* lblHeader;
  QLabel* lblNotify;
  TLinkLabel* lblLink;
  QCheckBox* chkNotShow;
  QPushButton* btnClose;
};
