// The program's main window: the database object tree at the left, query
// tabs at the right, and the launch point of the wizards, sessions, SQL
// windows and dialogs. On its first activation it logs on to the
// destination database and offers the start-task dialog.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TDBConvertFormManager;
class TDBDictionary;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TDialogFactory;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // title: the product's display name.
  explicit TMainForm(const QString& title, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The first activation: logon when not connected, then the start-task
  // dialog when connected. Later calls do nothing.
  void FormActivate();
  // Dispatches a start-task string (exact, case-sensitive).
  void RunTask(const std::string& task);
  void EnableLoggedOnActions();
  void DisableLoggedOnActions();

  void actLogonExecute();
  void actLogoffExecute();
  void actQueryExecute();
  void actOpenSqlExecute();
  void actOpen1To1SessionExecute();
  void actOpenNTo1SessionExecute();
  void act1To1Execute();
  void actNTo1Execute();
  void actViewTableDataExecute();
  void actCreateBatchFileExecute();
  void btnTaskListClick();

  TDBConvertFormManager* FormManager() const { return FFormManager.get(); }
  TDBObjectView* ObjectView() const { return FObjectView.get(); }
  TDialogFactory* DialogFactory() const { return FDialogFactory.get(); }
  bool Activated() const { return FActivated; }

  QMenu* mmFile;
  QMenu* mmHelp;
  QToolBar* tlbMain;
  QToolButton* btnLogon;
  QToolButton* btnLogoff;
  QToolButton* btnSession;
  QToolButton* btnImport;
  QToolButton* btnQuery;
  QToolButton* btnTaskList;
  QWidget* pnlBg;
  QWidget* pnlSchema;
  QLabel* lblSchema;
  QComboBox* cbbSchema;
  QTreeWidget* tvDB;
  QSplitter* Splitter1;
  QTabWidget* pgcChild;
  QMenu* pmSession;
  QMenu* pmImport;
  QMenu* pmTree;
  QAction* actQuery;
  QAction* actLogon;
  QAction* actLogoff;
  QAction* actOpen1To1Session;
  QAction* actOpenNTo1Session;
  QAction* actOpenSql;
  QAction* act1To1;
  QAction* actNTo1;
  QAction* actExit;
  QAction* actCreateBatchFile;
  QAction* actViewTableData;
  QAction* DatabaseInformation1;
  QAction* Settings1;
  QAction* ShowLog1;
  QAction* mniCheckUpdate1;
  QAction* About1;

  // A logoff or close waits for query tabs that are still stopping.
  bool LogoffPending() const { return FLogoffPending; }
  bool ClosePending() const { return FClosePending; }

protected:
  bool event(QEvent* event) override;
  // The query tabs close first; while one still runs its script (asked to
  // stop), the window stays and closes once the tab has gone.
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreatePanels();
  // A session file through the open dialog, loaded into the wizard of
  // convertType.
  void OpenSession(const char* ext, const char* filter, const char* convertType);
  // Closes the query tabs; when one refuses (its script is stopping), the
  // pending logoff or close is tried again shortly.
  bool CloseQueryTabs();
  void RetryPending();

  bool FActivated = false;
  bool FLogoffPending = false;
  bool FClosePending = false;
  bool FRetryScheduled = false;
  std::unique_ptr<TDialogFactory> FDialogFactory;
  std::unique_ptr<TDBConvertFormManager> FFormManager;
  std::unique_ptr<TDBFacade> FDBFacade;
  TDBObjectFactory* FDestFactory = nullptr;
  TDBDictionary* FDictionary = nullptr;
  std::unique_ptr<TDBObjectView> FObjectView;
};
