// The start-task dialog: the two wizards and the saved sessions, with the
// recent sessions of each kind. Its result is a task string for the main
// window: "Import1To1", "ImportNTo1", "Session1To1", "SessionNTo1", or
// "Session1To1|<file>" / "SessionNTo1|<file>"; empty when closed.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TLinkLabel;

class TStartTaskDlg : public QDialog {
  Q_OBJECT
public:
  explicit TStartTaskDlg(QWidget* parent = nullptr);

  const QString& TaskString() const { return FTask; }
  // The recent sessions, newest first: the program's session list, else the
  // file it is kept in.
  static QStringList RecentSessions();
  // Fills the two menus: ".ldr" entries (case counts) to the file
  // sessions, ".ldm" to the folder sessions; others are left out.
  void FillRecentSessions(const QStringList& sessions);
  // Chooses a task and closes.
  void Choose(const QString& task);

  QLabel* lbl1;
  QLabel* lbl3;
  TLinkLabel* lblWizardImportFile;
  TLinkLabel* lblWizardImportFolder;
  TLinkLabel* lblOpenFileSession;
  TLinkLabel* lblOpenFolderSession;
  QComboBox* cbbFileSessions;
  QComboBox* cbbFolderSessions;
  QMenu* pmFileSessions;
  QMenu* pmFolderSessions;
  QCheckBox* chkNotShow;
  QPushButton* btnClose;

private:
  QString FTask;
};
