/*
 * Builds the main window in code and routes its menus, toolbar buttons and tree to handlers that
 * either act through the owned helper objects or call the functions registered in MainHooks. The
 * constructor makes the widgets first and the helpers second, because the helpers are given those
 * widgets. A logon fills the tree and enables the working actions, and a logoff reverses both.
 * Logoff and close share one waiting scheme: each sets a pending flag, tries to close the query
 * tabs and, when a tab refuses, is repeated from a timer until the tabs are gone.
 */
#include "UMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UAppSlots.h"
#include "UDBConvertFormManager.h"
#include "UDBDictionary.h"
#include "UDBFacade.h"
#include "UDBInfoDlg.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UDialogFactory.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULoadOptionDlg.h"
#include "UMainHooks.h"
#include "UProductInfo.h"
#include "USysUtils.h"

namespace {

// The owner becomes the action's parent and deletes it. With a null hint no tooltip is set, so Qt
// derives one from the caption, and the status tip stays empty.
QAction* NewAction(QObject* owner, const char* name, const char* caption, const char* hint) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(name);
  if (hint) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  return action;
}

}  // namespace

// The order of the Create calls matters: the panels put import actions into the tree's menu, the
// menus attach the edit actions to pgcChild, and DisableLoggedOnActions touches toolbar buttons.
// Moving one of them forward would use a pointer that is not yet set.
TMainForm::TMainForm(const QString& title, QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setMinimumSize(952, 650);
  CreateActions();
  CreatePanels();
  CreateMenus();
  CreateToolBar();
  DisableLoggedOnActions();

  FDialogFactory = std::make_unique<TDialogFactory>();
  // The factory is borrowed from AppSlots and never freed here. The facade gets it now, the object
  // view only at a successful logon.
  FDestFactory = AppSlots().DestDBObjectFactory;
  FDBFacade = std::make_unique<TDBFacade>();
  FDBFacade->SetDBObjectFactory(FDestFactory);
  FFormManager = std::make_unique<TDBConvertFormManager>(this, pgcChild);
  // A statement of a query tab that made or dropped a schema or table: the
  // schema list and the tree are read again.
  FFormManager->SetCatalogChangedHandler([this] {
    // The test is needed because this handler is installed before the object view is created, and
    // because the destructor drops the view while the form manager still exists.
    if (FObjectView) FObjectView->Refresh();
  });
  const QStyle* s = style();
  QList<QIcon> images = {s->standardIcon(QStyle::SP_DriveHDIcon), s->standardIcon(QStyle::SP_DirIcon),
                         s->standardIcon(QStyle::SP_DirLinkIcon), s->standardIcon(QStyle::SP_FileIcon),
                         s->standardIcon(QStyle::SP_FileLinkIcon)};
  FObjectView = std::make_unique<TDBObjectView>(tvDB, lblSchema, cbbSchema, images, pmTree,
                                                [this] { actViewTableDataExecute(); });
  // About1 is created by CreateMenus, so its caption can be completed only after that call.
  About1->setText(QString("About ") + TProductInfo::Name);
  setWindowTitle(title.isEmpty() ? QString(TProductInfo::Name) : title);
  // Guarded because this runs inside the constructor: an exception escaping here would abandon the
  // half-built window, whereas now it is reported and construction finishes.
  GuardedCall([this] { FDialogFactory->NotifyUpdateAuto(); });
}

// The explicit resets fix the order. Left to the member declarations, the facade would be
// destroyed before the form manager; here the users of the connection go first and the facade
// last. The widgets handed to the helpers are still alive, since Qt deletes child widgets only in
// the base destructor.
TMainForm::~TMainForm() {
  FObjectView.reset();
  FDialogFactory.reset();
  FFormManager.reset();
  FDBFacade.reset();
}

// Each action is made once and then shared by the menus, the toolbar and the tree's menu, so
// enabling or disabling it takes effect in all those places together.
void TMainForm::CreateActions() {
  actQuery = NewAction(this, "actQuery", "Sql Query", "Sql Query");
  actLogon = NewAction(this, "actLogon", "Logon", "Logon");
  actLogoff = NewAction(this, "actLogoff", "Logoff", "Logoff");
  actOpen1To1Session =
      NewAction(this, "actOpen1To1Session", "Load Session - Import From File", "Load File Session");
  actOpenNTo1Session =
      NewAction(this, "actOpenNTo1Session", "Load Session - Import From Folder", "Load Folder Session");
  actOpenSql = NewAction(this, "actOpenSql", "Open Sql File", nullptr);
  act1To1 = NewAction(this, "act1To1", "Import From File", "Wizard - Import From File");
  actNTo1 = NewAction(this, "actNTo1", "Import From Folder", "Wizard - Import From Folder");
  actExit = NewAction(this, "actExit", "Exit", nullptr);
  actCreateBatchFile = NewAction(this, "actCreateBatchFile", "Create Batch File", nullptr);
  actViewTableData = NewAction(this, "actViewTableData", "View Table Data", nullptr);
  const QStyle* s = style();
  actLogon->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
  actLogoff->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
  actQuery->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
  connect(actQuery, &QAction::triggered, this, Guarded(this, &TMainForm::actQueryExecute));
  connect(actLogon, &QAction::triggered, this, Guarded(this, &TMainForm::actLogonExecute));
  connect(actLogoff, &QAction::triggered, this, Guarded(this, &TMainForm::actLogoffExecute));
  connect(actOpen1To1Session, &QAction::triggered, this, Guarded(this, &TMainForm::actOpen1To1SessionExecute));
  connect(actOpenNTo1Session, &QAction::triggered, this, Guarded(this, &TMainForm::actOpenNTo1SessionExecute));
  connect(actOpenSql, &QAction::triggered, this, Guarded(this, &TMainForm::actOpenSqlExecute));
  connect(act1To1, &QAction::triggered, this, Guarded(this, &TMainForm::act1To1Execute));
  connect(actNTo1, &QAction::triggered, this, Guarded(this, &TMainForm::actNTo1Execute));
  // As closing the window: a query tab's script stops first.
  connect(actExit, &QAction::triggered, this, Guarded([this] { close(); }));
  connect(actCreateBatchFile, &QAction::triggered, this, Guarded(this, &TMainForm::actCreateBatchFileExecute));
  connect(actViewTableData, &QAction::triggered, this, Guarded(this, &TMainForm::actViewTableDataExecute));
}

void TMainForm::CreateMenus() {
  QMenuBar* mmMain = menuBar();
  mmMain->setObjectName("mmMain");
  mmFile = mmMain->addMenu("File");
  mmFile->setObjectName("File1");
  for (const char* caption : {"Import From File", "Import From Folder"}) mmFile->addAction(caption)->setEnabled(false);
  mmFile->addAction(actQuery);
  mmFile->addAction(actOpenSql);
  QMenu* load = mmFile->addMenu("Load Session");
  load->setObjectName("LoadSession1");
  load->addAction(actOpen1To1Session);
  load->addAction(actOpenNTo1Session);
  mmFile->addAction(actExit);

  QMenu* wizard = mmMain->addMenu("Wizard");
  wizard->setObjectName("Wizard1");
  wizard->addAction(act1To1);
  wizard->addAction(actNTo1);

  QMenu* database = mmMain->addMenu("Database");
  database->setObjectName("Database1");
  database->addAction(actLogon);
  database->addAction(actLogoff);
  DatabaseInformation1 = database->addAction("Database Information");
  DatabaseInformation1->setObjectName("DatabaseInformation1");
  // This entry and Settings are not in the lists that logon and logoff switch, so they stay
  // available in both states.
  connect(DatabaseInformation1, &QAction::triggered, this, Guarded([] {
            TDBInfoDlg dlg;
            dlg.exec();
          }));

  QMenu* tools = mmMain->addMenu("Tools");
  tools->setObjectName("Tools1");
  tools->addAction(actCreateBatchFile);

  QMenu* options = mmMain->addMenu("Options");
  options->setObjectName("Options1");
  Settings1 = options->addAction("Settings");
  Settings1->setObjectName("Settings1");
  connect(Settings1, &QAction::triggered, this, Guarded([this] {
            TLoadOptionDlg dlg(this);
            dlg.exec();
          }));

  mmHelp = mmMain->addMenu("Help");
  mmHelp->setObjectName("Help1");
  QAction* content = mmHelp->addAction("Content");
  content->setObjectName("Content1");
  connect(content, &QAction::triggered, this,
          Guarded([] { TInteraction::Current().OpenUrl(TProductInfo::HomePage); }));
  mmHelp->addSeparator();
  ShowLog1 = mmHelp->addAction("Show Log");
  ShowLog1->setObjectName("ShowLog1");
  // The helper is looked up when the entry is clicked. It must not be captured as a pointer here,
  // because the menus are built before the form manager and the dialog factory exist.
  connect(ShowLog1, &QAction::triggered, this, Guarded([this] { FFormManager->ShowLogViewer(); }));
  mmHelp->addSeparator();
  QAction* home = mmHelp->addAction("Homepage");
  home->setObjectName("Home1");
  connect(home, &QAction::triggered, this, Guarded([] { TInteraction::Current().OpenUrl(TProductInfo::HomePage); }));
  QAction* mail = mmHelp->addAction("Support Email");
  mail->setObjectName("SupportEmail1");
  connect(mail, &QAction::triggered, this, Guarded([] {
            TInteraction::Current().OpenUrl(QString("mailto:") + TProductInfo::SupportMail);
          }));
  mmHelp->addSeparator();
  mniCheckUpdate1 = mmHelp->addAction("Check Update");
  mniCheckUpdate1->setObjectName("mniCheckUpdate1");
  connect(mniCheckUpdate1, &QAction::triggered, this, Guarded([this] { FDialogFactory->CheckUpdateManually(); }));
  About1 = mmHelp->addAction("About");
  About1->setObjectName("About1");
  connect(About1, &QAction::triggered, this, Guarded([this] { FDialogFactory->ShowAboutBox(); }));

  auto* standard = new QObject(this);
  standard->setObjectName("actlst1");
  // Slot holds the bare method name without parentheses, as invokeMethod expects it; the lookup
  // below adds them.
  struct TEdit {
    const char* Name;
    const char* Caption;
    QKeySequence Key;
    const char* Slot;
  };
  const TEdit edits[] = {{"EditCut1", "Cu&t", QKeySequence("Ctrl+X"), "cut"},
                         {"EditCopy1", "&Copy", QKeySequence("Ctrl+C"), "copy"},
                         {"EditPaste1", "&Paste", QKeySequence("Ctrl+V"), "paste"},
                         {"EditSelectAll1", "Select &All", QKeySequence("Ctrl+A"), "selectAll"},
                         {"EditUndo1", "&Undo", QKeySequence("Ctrl+Z"), "undo"},
                         {"EditDelete1", "&Delete", QKeySequence(Qt::Key_Delete), "del"}};
  for (const TEdit& e : edits) {
    auto* action = NewAction(this, e.Name, e.Caption, nullptr);
    action->setShortcut(e.Key);
    // Together with adding the action to pgcChild, this limits the keys to the time when the focus
    // is in the tab area. Delete pressed in the object tree, for instance, does not reach these
    // actions.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Captured by value, because the lambda outlives the loop. As a QByteArray it can also be
    // extended to a signature: "cut" becomes "cut()" for indexOfMethod, while invokeMethod gets
    // "cut". A focused widget without such a method is left alone.
    const QByteArray slot = e.Slot;
    // The focused edit control of any child window does the work.
    connect(action, &QAction::triggered, this, [slot] {
      if (QWidget* focus = QApplication::focusWidget())
        if (focus->metaObject()->indexOfMethod(slot + "()") >= 0) QMetaObject::invokeMethod(focus, slot.constData());
    });
    pgcChild->addAction(action);
  }
}

void TMainForm::CreateToolBar() {
  tlbMain = addToolBar("Main");
  tlbMain->setObjectName("tlbMain");
  tlbMain->setMovable(false);
  tlbMain->setMinimumHeight(29);
  tlbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Buttons given a default action take their text, icon and enabled state from it. The session,
  // import and task list buttons have none, so their text is set here and their state is switched
  // by the logged-on and logged-off methods.
  auto button = [this](const char* name) {
    auto* b = new QToolButton(tlbMain);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbMain->addWidget(b);
    return b;
  };
  btnLogon = button("btnLogon");
  btnLogon->setDefaultAction(actLogon);
  btnLogoff = button("btnLogoff");
  btnLogoff->setDefaultAction(actLogoff);
  tlbMain->addSeparator();
  pmSession = new QMenu(this);
  pmSession->setObjectName("pmSession");
  pmSession->addAction(actOpen1To1Session);
  pmSession->addAction(actOpenNTo1Session);
  btnSession = button("btnSession");
  btnSession->setText("Session");
  btnSession->setToolTip("Open Session File");
  btnSession->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btnSession->setMenu(pmSession);
  // A click opens the menu at once; the button has no click handler of its own.
  btnSession->setPopupMode(QToolButton::InstantPopup);
  pmImport = new QMenu(this);
  pmImport->setObjectName("pmImport");
  pmImport->addAction(act1To1);
  pmImport->addAction(actNTo1);
  btnImport = button("btnImport");
  btnImport->setText("Import Data");
  btnImport->setToolTip("Import Data");
  btnImport->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  btnImport->setMenu(pmImport);
  btnImport->setPopupMode(QToolButton::InstantPopup);
  btnQuery = button("btnQuery");
  btnQuery->setDefaultAction(actQuery);
  btnTaskList = button("btnTaskList");
  btnTaskList->setText("Task List");
  btnTaskList->setToolTip("Select Task");
  btnTaskList->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  connect(btnTaskList, &QToolButton::clicked, this, Guarded(this, &TMainForm::btnTaskListClick));
}

void TMainForm::CreatePanels() {
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  pnlBg = new QWidget(Splitter1);
  pnlBg->setObjectName("pnlBg");
  auto* bg = new QVBoxLayout(pnlBg);
  bg->setContentsMargins(0, 0, 0, 0);
  pnlSchema = new QWidget(pnlBg);
  pnlSchema->setObjectName("pnlSchema");
  auto* schema = new QHBoxLayout(pnlSchema);
  schema->setContentsMargins(4, 4, 4, 4);
  lblSchema = new QLabel("Schema", pnlSchema);
  lblSchema->setObjectName("lblSchema");
  schema->addWidget(lblSchema);
  cbbSchema = new QComboBox(pnlSchema);
  cbbSchema->setObjectName("cbbSchema");
  cbbSchema->setEnabled(false);
  schema->addWidget(cbbSchema, 1);
  bg->addWidget(pnlSchema);
  tvDB = new QTreeWidget(pnlBg);
  tvDB->setObjectName("tvDB");
  tvDB->setHeaderHidden(true);
  tvDB->setRootIsDecorated(true);
  bg->addWidget(tvDB, 1);
  pgcChild = new QTabWidget(Splitter1);
  pgcChild->setObjectName("pgcChild");
  pgcChild->setDocumentMode(true);
  // The splitter index follows the order of these two calls: 0 is the tree panel, 1 the tabs.
  // Stretch factor 1 for index 1 gives the extra width to the tabs when the window grows. The
  // starting sizes 233 + 719 add up to 952, the window's minimum width.
  Splitter1->addWidget(pnlBg);
  Splitter1->addWidget(pgcChild);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({233, 719});
  pnlBg->setMinimumWidth(160);
  setCentralWidget(Splitter1);
  pmTree = new QMenu(this);
  pmTree->setObjectName("pmTree");
  pmTree->addAction(act1To1);
  pmTree->addAction(actNTo1);
}

// The zero timer lets Qt finish the activation before FormActivate opens a modal logon. Several
// activations may queue several timers before the first one runs; the test at the top of
// FormActivate makes the later ones harmless.
bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !FActivated)
    QTimer::singleShot(0, this, Guarded([this] { FormActivate(); }));
  return QMainWindow::event(event);
}

// The flag stays set even when the logon is declined or raises an exception, so the automatic
// logon is offered once per window and the Logon action remains for later attempts.
void TMainForm::FormActivate() {
  if (FActivated) return;
  struct TMark {
    bool& Flag;
    ~TMark() { Flag = true; }
  } mark{FActivated};
  FActivated = true;  // a nested activation (the logon dialog closing) does nothing
  if (!FDBFacade->IsConnected()) actLogonExecute();
  // Asked again because the logon just above may not have succeeded; without a connection no start
  // task is offered. If the dialog leaves task empty, RunTask matches nothing and returns.
  if (FDBFacade->IsConnected()) {
    std::string task;
    FDialogFactory->ShowStartTaskOnLaunch(task);
    RunTask(task);
  }
}

// The exact names come first, so a bare "Session1To1" asks for a file. A longer string with that
// prefix carries the session after the first bar: "Session1To1|jobs/a.ldr" has the bar at index 11
// and yields "jobs/a.ldr". A prefix without a bar passes an empty session on, and an unknown
// string is ignored.
void TMainForm::RunTask(const std::string& task) {
  if (task == "Import1To1")
    act1To1Execute();
  else if (task == "ImportNTo1")
    actNTo1Execute();
  else if (task == "Session1To1")
    actOpen1To1SessionExecute();
  else if (task == "SessionNTo1")
    actOpenNTo1SessionExecute();
  else {
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test.
    const bool file = task.rfind("Session1To1", 0) == 0;
    const bool folder = task.rfind("SessionNTo1", 0) == 0;
    if (!file && !folder) return;
    const size_t bar = task.find('|');
    const std::string session = bar == std::string::npos ? std::string() : task.substr(bar + 1);
    if (!MainHooks().RunWizardWithSession) throw Exception("NewWizard Error");
    MainHooks().RunWizardWithSession(session, file ? "TxtToTable" : "TxtSetToTable", this);
  }
}

// The lists here and in DisableLoggedOnActions must name the same items, or an item would keep its
// old state after a logon or logoff. The query button is absent from both because it follows
// actQuery.
void TMainForm::EnableLoggedOnActions() {
  actLogon->setEnabled(false);
  actLogoff->setEnabled(true);
  for (QToolButton* b : {btnImport, btnSession, btnTaskList}) b->setEnabled(true);
  for (QAction* a : {actQuery, actOpen1To1Session, actOpenNTo1Session, actOpenSql, act1To1, actNTo1,
                     actCreateBatchFile})
    a->setEnabled(true);
}

void TMainForm::DisableLoggedOnActions() {
  actLogon->setEnabled(true);
  actLogoff->setEnabled(false);
  for (QToolButton* b : {btnImport, btnSession, btnTaskList}) b->setEnabled(false);
  for (QAction* a : {actQuery, actOpen1To1Session, actOpenNTo1Session, actOpenSql, act1To1, actNTo1,
                     actCreateBatchFile})
    a->setEnabled(false);
}

void TMainForm::actLogonExecute() {
  // A logon that returns false changes nothing: the actions, the tree and the title stay as they
  // were.
  if (!FDBFacade->Logon()) return;
  EnableLoggedOnActions();
  FDictionary = FDestFactory->GetDictionary();
  FObjectView->Bind(FDestFactory);
  setWindowTitle(TProductInfo::Name);
}

// The query tabs go before the connection they work on: a tab whose script
// is still running (the logoff came while it let the interface breathe) is
// asked to stop, and the logoff follows once it has.
void TMainForm::actLogoffExecute() {
  // Set before the tabs are asked to close, so that RetryPending knows to call this method again
  // if they refuse.
  FLogoffPending = true;
  if (!CloseQueryTabs()) return;
  // Cleared before the facade's logoff, so a logoff that returns false is not repeated by the
  // timer. The window then keeps its logged-on state, although the query tabs have already closed.
  FLogoffPending = false;
  if (!FDBFacade->Logoff()) return;
  DisableLoggedOnActions();
  FObjectView->Clear();
  setWindowTitle(QString(TProductInfo::Name) + " -- Not Logged On");
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open; this flag makes RetryPending call close() later,
  // which brings control back here.
  FClosePending = true;
  if (!CloseQueryTabs()) {
    event->ignore();
    return;
  }
  FClosePending = false;
  QMainWindow::closeEvent(event);
}

// A logoff and a close may both be waiting, but FRetryScheduled allows only one timer at a time.
// Each refusal starts another 50 ms wait, without a limit on the number of attempts.
bool TMainForm::CloseQueryTabs() {
  if (FFormManager->CloseAll()) return true;
  if (!FRetryScheduled) {
    FRetryScheduled = true;
    QTimer::singleShot(50, this, Guarded([this] { RetryPending(); }));
  }
  return false;
}

void TMainForm::RetryPending() {
  // Reset first, because the calls below may be refused again and must be able to start a new
  // timer.
  FRetryScheduled = false;
  if (FLogoffPending) actLogoffExecute();
  // The close waits for the logoff. If the logoff is still pending, its own refusal has already
  // started the next timer. If the facade declined it, the flag is clear and the close goes ahead.
  if (FClosePending && !FLogoffPending) close();
}

void TMainForm::actQueryExecute() { FFormManager->NewQuery(); }

void TMainForm::actOpenSqlExecute() {
  QString file;
  if (!TInteraction::Current().OpenFileName("Open", "Sql File (*.sql)|*.sql", QString(), file)) return;
  FFormManager->OpenSqlFile(file.toStdString());
}

// The convertType given here must fit the kind of session the filter offers; RunTask relies on the
// same pairs, files with "TxtToTable" and folders with "TxtSetToTable". When no file is chosen,
// nothing is started.
void TMainForm::OpenSession(const char* ext, const char* filter, const char* convertType) {
  (void)ext;
  QString file;
  if (!TInteraction::Current().OpenFileName("Open", filter, QString(), file)) return;
  if (!MainHooks().RunWizardWithSession) throw Exception("NewWizard Error");
  MainHooks().RunWizardWithSession(file.toStdString(), convertType, this);
}

void TMainForm::actOpen1To1SessionExecute() {
  OpenSession("ldr", "Load File Session(*.ldr)|*.ldr", "TxtToTable");
}

void TMainForm::actOpenNTo1SessionExecute() {
  OpenSession("ldm", "Load Folder Session(*.ldm)|*.ldm", "TxtSetToTable");
}

// The source question is optional: without that hook the wizard starts with "File", and a false
// answer cancels it. The wizard hook itself is required, and its absence raises an exception.
void TMainForm::act1To1Execute() {
  std::string sourceKind = "File";
  if (MainHooks().SelectSourceKind && !MainHooks().SelectSourceKind(sourceKind)) return;
  if (!MainHooks().RunWizard) throw Exception("NewWizard Error");
  MainHooks().RunWizard("TxtToTable", sourceKind, this);
  activateWindow();
}

void TMainForm::actNTo1Execute() {
  if (!MainHooks().RunWizard) throw Exception("NewWizard Error");
  // No source kind is asked for a folder import; the hook receives an empty string in its place.
  MainHooks().RunWizard("TxtSetToTable", std::string(), this);
  activateWindow();
}

// The schema comes from the combo box and the object name from the tree, so the statement concerns
// what is selected at this moment. FDictionary is null until the first successful logon.
void TMainForm::actViewTableDataExecute() {
  const std::string name = FObjectView->GetSelectedObjectName();
  if (name.empty()) {
    TInteraction::Current().ShowMessage("Please select a table or view.");
    return;
  }
  if (!FDictionary) return;
  FFormManager->OpenQuery(FDictionary->GetSelectAllSql(cbbSchema->currentText().toStdString(), name));
}

void TMainForm::actCreateBatchFileExecute() {
  // Unlike the wizard hooks, a missing batch dialog is passed over silently.
  if (MainHooks().ShowBatchFileDialog) MainHooks().ShowBatchFileDialog();
}

// Takes the same path as the launch dialog, so RunTask's rules also hold for a task chosen here.
void TMainForm::btnTaskListClick() {
  std::string task;
  FDialogFactory->ShowStartTask(task);
  RunTask(task);
}
