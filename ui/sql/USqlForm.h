// A query tab: the SQL editor above a result area that shows the rows of a
// query in a data grid or the affected-row counts and errors of a script in
// a message memo. Runs the selection or the whole text on the database side
// it is bound to; "DEFINE" values and ":name" parameters are filled in first.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "UDefinedValuesParser.h"
#include "UQueryDataSet.h"
#include "UQueryWindow.h"
#include "UUniScript.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TDBObjectFactory;
class TDateEditor;
class TFieldEditor;
class TSqlEditor;
class TSqlMruList;
class TStringEditor;
class TTextViewerForm;

// It is the main window's query window: the tab it is made in owns it.
class TSqlForm : public QWidget, public TQueryWindow {
  Q_OBJECT
public:
  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  QWidget* Widget() override { return this; }
  // Binds the form to a database side (not owned).
  void SetConnection(TDBObjectFactory* factory) override;
  TDBObjectFactory* Factory() const { return FFactory; }
  // The editor's text; for Access "select * from [name]" loses the brackets
  // of a name without blank or "/".
  void SetSql(const std::string& sql) override;
  void LoadSqlFile(const std::string& fileName) override;
  // Runs the editor's statement (actRunSqlExecute).
  void RunSql() override { actRunSqlExecute(); }
  void SetCatalogChangedHandler(std::function<void()> handler) override { FOnCatalogChanged = std::move(handler); }
  void SetCloseLaterHandler(std::function<void()> handler) override { FOnCloseLater = std::move(handler); }

  // Runs the selection, or the whole text when nothing is selected.
  void actRunSqlExecute();
  void actClearExecute();
  void tbLoadClick();
  void tbSaveClick();
  void Font1Click();
  // "Edit Cell" on the grid's current cell.
  void mniEditCellClick();
  // A click on a cell of the field of that index.
  void SqlGridCellClick(int field);

  TQueryDataSet& Query() { return FQuery; }
  // Elapsed milliseconds and affected rows of the last run.
  double Elapsed() const { return FElapsed; }
  int64_t AffectedTotal() const { return FAffected; }
  bool ShowsGrid() const;
  bool Running() const { return FRunning; }
  // A close came while the script ran: the form closes once it has stopped.
  bool CloseRequested() const { return FCloseRequested; }
  TStringEditor* StringEditor() const { return FStringEditor; }
  TDateEditor* DateEditor() const { return FDateEditor; }
  TTextViewerForm* TextViewer() const { return FTextViewer.get(); }

  QToolBar* ToolBar;
  QToolButton* tbLoad;
  QToolButton* tbSave;
  QToolButton* tbClear;
  QToolButton* tbRun;
  QToolButton* tbBreak;
  QAction* actClear;
  QAction* actRunSql;
  QAction* actPause;
  TSqlEditor* edtSql;
  // The editor's popup: Cut, Copy, Paste, Undo, Select All.
  QMenu* pmEdit;
  QStackedWidget* pnlResult;
  QWidget* pnlGrid;
  TDBNavigator* dbnvgr1;
  TDBGrid* SqlGrid;
  // Under the navigator: why the last post was refused (hidden otherwise).
  QLabel* lblGridError;
  QMenu* pmGrid;
  QWidget* pnlInfo;
  QPlainTextEdit* memInfo;
  QStatusBar* SqlStatusBar;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void RunSql(const std::string& text);
  void RunScript(const std::string& sql);
  void OpenQuery();
  // The interface handles its pending messages (the hook's pump when set).
  void ProcessMessages();
  void scrSqlAfterExecute(const std::string& statement, int64_t rowsAffected);
  void scrSqlError(const Exception& e, TErrorAction& action);
  void qrySqlOnUpdateError(const Exception& e, bool& goOn);
  void dbnvgr1Click(int button);
  // Writes the cached changes; a refusal shows in the grid's error line,
  // a success clears it and the status.
  void ApplyCachedUpdates();
  void ShowGridError(const QString& text);
  // Hides the error line and the refusal in the status bar, when shown.
  void ClearGridError();
  void EditCell(TFieldEditor* editor, bool applyAtOnce);
  void ShowInfo(bool info);
  void AddInfo(const QString& line, bool red);
  void SetInfoColor(bool red);

  double FElapsed = 0;
  int64_t FAffected = 0;
  TDefinedValuesParser FParser;
  TDBObjectFactory* FFactory = nullptr;
  std::unique_ptr<TSqlMruList> FMru;
  TStringEditor* FStringEditor = nullptr;
  TDateEditor* FDateEditor = nullptr;
  std::unique_ptr<TTextViewerForm> FTextViewer;
  TQueryDataSet FQuery;
  TUniScript FScript;
  bool FRunning = false;
  bool FStopRequested = false;
  bool FCloseRequested = false;
  bool FCatalogChanged = false;
  int64_t FStatementsRun = 0;
  // "Stopped: ..." when the last run was stopped, else empty.
  QString FStopLine;
  std::function<void()> FOnCatalogChanged;
  std::function<void()> FOnCloseLater;
};
