/*
 * Builds the start-task dialog, where a click on a link, its picture or a recent-session entry
 * ends in Choose, which stores the task string and accepts. The caller runs exec and then reads
 * TaskString; Close rejects without touching FTask, so the string stays empty. Recent paths come
 * from RecentSessions and are sorted by extension into two menus, which the drop-down boxes open
 * in place of their own lists.
 */
#include "UStartTaskDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "UAppConfig.h"
#include "UAppHooks.h"
#include "UAppSettings.h"
#include "UGuardedSlot.h"
#include "ULinkLabel.h"
#include "ULogFileUtils.h"
#include "UMRUListFileStore.h"
#include "UProductInfo.h"
#include "UTaskSession.h"

namespace {

// A drop-down box whose list is the recent-session menu.
class TMenuCombo : public QComboBox {
public:
  TMenuCombo(QMenu* menu, QWidget* parent) : QComboBox(parent), FMenu(menu) {}
  // The point (0, height()) is the box's lower left corner, so the menu drops down like a normal
  // list. The box itself gets no items and keeps showing its placeholder text.
  void showPopup() override { FMenu->popup(mapToGlobal(QPoint(0, height()))); }

private:
  QMenu* FMenu;
};

// Keeps the dot and the case: "a/b.ldr" gives ".ldr", and a path without a dot gives an empty
// string.
QString Extension(const QString& path) {
  const int dot = path.lastIndexOf('.');
  return dot < 0 ? QString() : path.mid(dot);
}

}  // namespace

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("StartTaskDlg");
  setWindowTitle(QString("Start a task - ") + TProductInfo::Name);
  setStyleSheet("QDialog { background: #fffbf0; }");
  setMinimumWidth(460);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  // Fills a whole row of three columns and moves row on by itself.
  auto heading = [&](const char* name, const char* text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setStyleSheet("font-weight: bold;");
    grid->addWidget(label, row++, 0, 1, 3);
    return label;
  };
  // Leaves row unchanged, unlike heading, so that the caller can still put a drop-down box in
  // column 2 of the same row. The caller then moves on: the headings land in rows 0 and 3, the
  // links in rows 1, 2, 4 and 5.
  auto link = [&](const char* name, const char* text, const char* task, QStyle::StandardPixmap pixmap) {
    auto* picture = new QToolButton(this);
    picture->setObjectName(QString(name) + "Picture");
    picture->setIcon(style()->standardIcon(pixmap));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    auto* label = new TLinkLabel(text, this);
    label->setObjectName(name);
    // The handlers run long after this lambda has returned, so they capture this string by value.
    const QString chosen = task;
    connect(label, &TLinkLabel::Clicked, this, Guarded([this, chosen] { Choose(chosen); }));
    connect(picture, &QToolButton::clicked, this, Guarded([this, chosen] { Choose(chosen); }));
    grid->addWidget(picture, row, 0);
    grid->addWidget(label, row, 1);
    return label;
  };
  lbl1 = heading("lbl1", "Wizard Import");
  lblWizardImportFile = link("lblWizardImportFile", "Wizard - 1 File To 1 Table", "Import1To1", QStyle::SP_FileIcon);
  ++row;
  lblWizardImportFolder =
      link("lblWizardImportFolder", "Wizard - N Files To 1 Table ", "ImportNTo1", QStyle::SP_DirIcon);
  ++row;
  lbl3 = heading("lbl3", "Open Saved Session");
  // The menus must exist before the boxes that keep pointers to them. They stay empty until
  // FillRecentSessions runs at the end of the constructor.
  pmFileSessions = new QMenu(this);
  pmFileSessions->setObjectName("pmFileSessions");
  pmFolderSessions = new QMenu(this);
  pmFolderSessions->setObjectName("pmFolderSessions");
  lblOpenFileSession =
      link("lblOpenFileSession", "Session - 1 File To 1 Table", "Session1To1", QStyle::SP_DialogOpenButton);
  cbbFileSessions = new TMenuCombo(pmFileSessions, this);
  cbbFileSessions->setObjectName("cbbFileSessions");
  cbbFileSessions->setMinimumWidth(160);
  cbbFileSessions->setPlaceholderText("Recent sessions");
  grid->addWidget(cbbFileSessions, row++, 2);
  lblOpenFolderSession =
      link("lblOpenFolderSession", "Session - N Files To 1 Table", "SessionNTo1", QStyle::SP_DialogOpenButton);
  cbbFolderSessions = new TMenuCombo(pmFolderSessions, this);
  cbbFolderSessions->setObjectName("cbbFolderSessions");
  cbbFolderSessions->setMinimumWidth(160);
  cbbFolderSessions->setPlaceholderText("Recent sessions");
  grid->addWidget(cbbFolderSessions, row++, 2);
  grid->setColumnStretch(1, 1);

  auto* bottom = new QHBoxLayout;
  chkNotShow = new QCheckBox("Do not show on start", this);
  chkNotShow->setObjectName("chkNotShow");
  // The box says the opposite of the setting, so the value is negated both here and when a click
  // writes it.
  chkNotShow->setChecked(!TAppSettings::Current().ShowTaskListOnLaunch);
  connect(chkNotShow, &QCheckBox::clicked, this, Guarded([this] {
            WriteAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, !chkNotShow->isChecked());
          }));
  bottom->addWidget(chkNotShow, 1);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);

  FillRecentSessions(RecentSessions());
}

QStringList TStartTaskDlg::RecentSessions() {
  QStringList list;
  // Taking a const reference lets add accept the temporary store below, which lives until the call
  // ends; the paths are copied into the list by then.
  auto add = [&](const TMRUListFileStore& store) {
    for (int i = 0; i < store.Count(); ++i) list << QString::fromStdString(store.GetItem(i));
  };
  if (TMRUListFileStore* store = AppHooks().DefaultMRUStore)
    add(*store);
  else
    add(TMRUListFileStore(GetAppDataDir() + "saved_tasks.txt", 5));
  return list;
}

void TStartTaskDlg::FillRecentSessions(const QStringList& sessions) {
  // Clearing first lets the menus be filled again without doubled entries.
  pmFileSessions->clear();
  pmFolderSessions->clear();
  for (const QString& path : sessions) {
    const QString ext = Extension(path);
    QMenu* menu = ext == ".ldr" ? pmFileSessions : ext == ".ldm" ? pmFolderSessions : nullptr;
    if (!menu) continue;
    // The "|" parts the kind from the path: "a/x.ldm" becomes "SessionNTo1|a/x.ldm".
    const QString task = (menu == pmFileSessions ? "Session1To1|" : "SessionNTo1|") + path;
    QAction* item = menu->addAction(path);
    connect(item, &QAction::triggered, this, Guarded([this, task] { Choose(task); }));
  }
}

void TStartTaskDlg::Choose(const QString& task) {
  // Stored before accept, because accept ends exec and the caller reads TaskString next.
  FTask = task;
  accept();
}
