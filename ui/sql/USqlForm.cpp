#include "USqlForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <utility>

#include "UDBDictionary.h"
#include "UDBGlobalStore.h"
#include "UDBGrid.h"
#include "UDBKindUtils.h"
#include "UDBNavigator.h"
#include "UDBObjectFactory.h"
#include "UDateEditor.h"
#include "UFileStream.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULog.h"
#include "USqlEditor.h"
#include "USqlMruList.h"
#include "USqlStatementKind.h"
#include "USqlText.h"
#include "UStringEditor.h"
#include "UTextUtils.h"
#include "UTextViewerForm.h"
#include "UWaitCursor.h"
#include "UAppHooks.h"
#include "USysUtils.h"

namespace {

// Raised from the statement handler when Stop was pressed.
class EScriptStopped : public Exception {
public:
  // RunScript catches this type alone, so any other exception from a script still reaches its
  // caller.
  EScriptStopped() : Exception("Stopped") {}
};

// The steady clock does not jump when the system time is set, so the difference of two calls is a
// true duration. The result is in whole milliseconds.
double TickMs() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Fifteen significant digits without trailing zeros: 0.1 prints as "0.1" and 2.0 as "2".
std::string GeneralFloat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

const char* const kSqlFilter = "Sql file (*.sql)|*.sql";

// The action must already be on the bar. Otherwise there is no widget for it, and the next line
// would use a null pointer.
QToolButton* ToolButton(QToolBar* bar, QAction* action, const char* name) {
  auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action));
  b->setObjectName(name);
  return b;
}

}  // namespace

TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TSqlForm");
  setMinimumSize(480, 360);

  // Left tool bar, one button a row.
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setOrientation(Qt::Vertical);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* load = new QAction("Open", this);
  load->setToolTip("Open Sql File");
  auto* save = new QAction("Save", this);
  save->setToolTip("Save Sql");
  actClear = new QAction("Clear", this);
  actClear->setObjectName("actClear");
  actClear->setToolTip("Clear Text");
  actRunSql = new QAction("Run", this);
  actRunSql->setObjectName("actRunSql");
  actRunSql->setToolTip("Execute");
  actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  // The keys work only while the focus is inside this form, so several SQL forms in one window do
  // not compete for F5 and F8.
  actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actPause = new QAction("Stop Execute", this);
  actPause->setObjectName("actPause");
  actPause->setToolTip("Stop Fetch");
  // Enabled only while RunScript is at work; a single query cannot be stopped with it.
  actPause->setEnabled(false);
  for (QAction* a : {load, save, actClear, actRunSql, actPause}) ToolBar->addAction(a);
  // The shortcut context counts from the widgets that hold the action. On the tool bar alone the
  // keys would not work from the editor.
  addAction(actRunSql);
  tbLoad = ToolButton(ToolBar, load, "tbLoad");
  tbSave = ToolButton(ToolBar, save, "tbSave");
  tbClear = ToolButton(ToolBar, actClear, "tbClear");
  tbRun = ToolButton(ToolBar, actRunSql, "tbRun");
  tbBreak = ToolButton(ToolBar, actPause, "tbBreak");
  for (QToolButton* b : {tbLoad, tbSave, tbClear, tbRun, tbBreak}) b->setMinimumWidth(72);

  edtSql = new TSqlEditor(this);
  edtSql->setObjectName("edtSql");
  edtSql->SetEditorFont(QFont("Courier New", 10));
  pmEdit = new QMenu(this);
  pmEdit->setObjectName("pmEdit");
  const std::pair<const char*, void (QsciScintilla::*)()> editActions[] = {
      {"Cut", &QsciScintilla::cut},   {"Copy", &QsciScintilla::copy},
      {"Paste", &QsciScintilla::paste}, {"Undo", &QsciScintilla::undo}};
  for (const auto& [text, slot] : editActions)
    connect(pmEdit->addAction(text), &QAction::triggered, edtSql, slot);
  // A lambda is needed because selectAll takes a bool. Connected directly, it would get the
  // action's unchecked state, false, and clear the selection.
  connect(pmEdit->addAction("Select All"), &QAction::triggered, edtSql, [this] { edtSql->selectAll(); });
  connect(pmEdit, &QMenu::aboutToShow, this, [this] {
    // The indexes follow the order in editActions: 0 is Cut, 1 Copy, 3 Undo. A new entry in front
    // of these shifts them.
    const QList<QAction*> a = pmEdit->actions();
    a[0]->setEnabled(edtSql->hasSelectedText());
    a[1]->setEnabled(edtSql->hasSelectedText());
    a[3]->setEnabled(edtSql->isUndoAvailable());
  });
  edtSql->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edtSql, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmEdit->popup(edtSql->mapToGlobal(p)); });

  // Result area: the grid panel or the message panel.
  pnlResult = new QStackedWidget(this);
  pnlResult->setObjectName("pnlResult");
  pnlGrid = new QWidget(pnlResult);
  pnlGrid->setObjectName("pnlGrid");
  dbnvgr1 = new TDBNavigator(pnlGrid);
  dbnvgr1->setObjectName("dbnvgr1");
  SqlGrid = new TDBGrid(pnlGrid);
  SqlGrid->setObjectName("SqlGrid");
  SqlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The grid's own error line: a refused change, in red, until the next
  // post, cancel or run.
  lblGridError = new QLabel(pnlGrid);
  lblGridError->setObjectName("lblGridError");
  lblGridError->setWordWrap(true);
  lblGridError->setTextInteractionFlags(Qt::TextSelectableByMouse);
  {
    QPalette p = lblGridError->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    lblGridError->setPalette(p);
  }
  lblGridError->hide();
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(2);
  gridLayout->addWidget(dbnvgr1);
  gridLayout->addWidget(lblGridError);
  gridLayout->addWidget(SqlGrid, 1);
  pnlInfo = new QWidget(pnlResult);
  pnlInfo->setObjectName("pnlInfo");
  memInfo = new QPlainTextEdit(pnlInfo);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  auto* infoLayout = new QVBoxLayout(pnlInfo);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(memInfo);
  pnlResult->addWidget(pnlGrid);
  pnlResult->addWidget(pnlInfo);
  pnlResult->setCurrentWidget(pnlInfo);

  pmGrid = new QMenu(this);
  pmGrid->setObjectName("pmGrid");
  QAction* editCell = pmGrid->addAction("Edit Cell");
  editCell->setObjectName("mniEditCell");
  QAction* font = pmGrid->addAction("Font");
  font->setObjectName("Font1");
  QAction* copy = pmGrid->addAction("Copy");
  copy->setObjectName("mniCopy");
  QAction* paste = pmGrid->addAction("Paste");
  paste->setObjectName("mniPaste");

  SqlStatusBar = new QStatusBar(this);
  SqlStatusBar->setObjectName("SqlStatusBar");
  SqlStatusBar->setSizeGripEnabled(false);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  splitter->addWidget(edtSql);
  splitter->addWidget(pnlResult);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setChildrenCollapsible(false);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(ToolBar);
  body->addWidget(splitter, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 0);
  layout->setSpacing(0);
  layout->addLayout(body, 1);
  layout->addWidget(SqlStatusBar);

  // FormCreate
  FMru = std::make_unique<TSqlMruList>();
  FTextViewer = std::make_unique<TTextViewerForm>(window());
  FStringEditor = new TStringEditor(this);
  FDateEditor = new TDateEditor(this);
  // A refused update is reported through this handler, which writes to the grid's error line, the
  // messages and the status bar.
  FQuery.SetOnUpdateError([this](const Exception& e, bool& goOn) { qrySqlOnUpdateError(e, goOn); });
  dbnvgr1->SetDataSet(&FQuery);
  SqlGrid->SetDataSet(&FQuery);
  // The script works on the query inside FQuery, so the rows of its last select are already there
  // when RunScript calls OpenFromQuery.
  FScript.SetDataSet(&FQuery.Query());
  FScript.SetAfterExecute(
      [this](TUniScript&, const std::string& statement, int64_t n) { scrSqlAfterExecute(statement, n); });
  FScript.SetOnError([this](TUniScript&, const Exception& e, const std::string&, TErrorAction& a) { scrSqlError(e, a); });

  connect(load, &QAction::triggered, this, Guarded([this] { tbLoadClick(); }));
  connect(save, &QAction::triggered, this, Guarded([this] { tbSaveClick(); }));
  connect(actClear, &QAction::triggered, this, Guarded([this] { actClearExecute(); }));
  connect(actRunSql, &QAction::triggered, this, Guarded([this] { actRunSqlExecute(); }));
  // Stop only sets a flag. The statement being executed runs to its end, and scrSqlAfterExecute
  // then acts on the flag.
  connect(actPause, &QAction::triggered, this, [this] { FStopRequested = true; });
  connect(editCell, &QAction::triggered, this, Guarded([this] { mniEditCellClick(); }));
  connect(font, &QAction::triggered, this, Guarded([this] { Font1Click(); }));
  connect(copy, &QAction::triggered, this, Guarded([this] {
            // Copies the value of the edit role and not the displayed text, which may be
            // shortened.
            const QModelIndex i = SqlGrid->currentIndex();
            if (i.isValid()) QApplication::clipboard()->setText(i.data(Qt::EditRole).toString());
          }));
  connect(paste, &QAction::triggered, this, Guarded([this] {
            const QModelIndex i = SqlGrid->currentIndex();
            // The flag is tested here because setData is called directly, without the view's own
            // check that the cell is editable.
            if (i.isValid() && (SqlGrid->model()->flags(i) & Qt::ItemIsEditable))
              SqlGrid->model()->setData(i, QApplication::clipboard()->text());
          }));
  connect(SqlGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmGrid->popup(SqlGrid->viewport()->mapToGlobal(p)); });
  connect(SqlGrid, &TDBGrid::CellClicked, this, Guarded([this](int field) { SqlGridCellClick(field); }));
  connect(dbnvgr1, &TDBNavigator::Clicked, this, Guarded([this](int b) { dbnvgr1Click(b); }));
}

// Child widgets are deleted by the QWidget destructor, after the members of this class are gone.
// The grid and the navigator therefore let go of FQuery here, while it still exists.
TSqlForm::~TSqlForm() {
  FQuery.Close();
  SqlGrid->SetDataSet(nullptr);
  dbnvgr1->SetDataSet(nullptr);
}

// A null factory disconnects both the query and the script.
void TSqlForm::SetConnection(TDBObjectFactory* factory) {
  FFactory = factory;
  TUniConnection* c = factory ? factory->GetConnection() : nullptr;
  FQuery.SetConnection(c);
  FScript.SetConnection(c);
  FQuery.SetFetchAll(false);
  // With Access, changes are not cached, so Post in dbnvgr1Click and the end of EditCell do not
  // call ApplyCachedUpdates.
  FQuery.SetCachedUpdates(!factory || factory->GetDBKind() != TDBKind::Access);
}

// For Access, the brackets around a simple table name are dropped: "select * from [Orders]"
// becomes "select * from Orders". "[Order Items]" keeps them because of the blank. The start of
// the text must match exactly, lower case included.
void TSqlForm::SetSql(const std::string& sql) {
  std::string text = sql;
  if (FFactory && FFactory->GetDBKind() == TDBKind::Access && text.rfind("select * from [", 0) == 0) {
    const size_t open = text.find('[');
    const size_t close = text.find(']', open);
    if (close != std::string::npos) {
      const std::string name = text.substr(open + 1, close - open - 1);
      if (name.find(' ') == std::string::npos && name.find('/') == std::string::npos) {
        // The closing bracket goes first; erasing the opening one first would shift the position
        // of the other.
        text.erase(close, 1);
        text.erase(open, 1);
      }
    }
  }
  edtSql->SetText(QString::fromStdString(text));
}

void TSqlForm::LoadSqlFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  std::string text(static_cast<size_t>(f.GetSize()), '\0');
  // The text is cut to the number of bytes really read, so a short read leaves no zero bytes at
  // its end.
  if (!text.empty()) text.resize(static_cast<size_t>(f.Read(text.data(), static_cast<int64_t>(text.size()))));
  edtSql->SetText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TDBGlobalStore::FocusIfPossible(edtSql);
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // A script breathing between its statements is still on the stack: it is
  // asked to stop, and the form stays until it has.
  if (FRunning) {
    FStopRequested = true;
    FCloseRequested = true;
    event->ignore();
    return;
  }
  FQuery.Close();
  // Set only once the close is certain. The form then deletes itself, so it must live on the heap,
  // and its owner must not use the pointer afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  event->accept();
}

bool TSqlForm::ShowsGrid() const { return pnlResult->currentWidget() == pnlGrid; }

void TSqlForm::ShowInfo(bool info) { pnlResult->setCurrentWidget(info ? pnlInfo : pnlGrid); }

// The palette colours the whole message text, not one line. AddInfo only ever turns it red; the
// start of a run turns it back to black.
void TSqlForm::SetInfoColor(bool red) {
  QPalette p = memInfo->palette();
  p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
  memInfo->setPalette(p);
}

void TSqlForm::AddInfo(const QString& line, bool red) {
  memInfo->appendPlainText(line);
  if (red) SetInfoColor(true);
}

void TSqlForm::actClearExecute() { edtSql->SetText(QString()); }

void TSqlForm::tbLoadClick() {
  QString name;
  if (!TInteraction::Current().OpenFileName(QString(), kSqlFilter, QString(), name)) return;
  LoadSqlFile(name.toStdString());
  // Added after loading, so a file that could not be read does not enter the list.
  FMru->Add(name.toStdString());
}

void TSqlForm::tbSaveClick() {
  const QString text = edtSql->Text();
  if (text.isEmpty()) return;
  QString name;
  if (!TInteraction::Current().SaveFileName(QString(), kSqlFilter, "sql", QString(), name)) return;
  const QByteArray bytes = text.toUtf8();
  {
    // The inner block destroys the stream before the file is listed and reported as saved.
    TFileStream f(name.toStdString(), TFileStream::fmCreate);
    f.Write(bytes.constData(), bytes.size());
  }
  FMru->Add(name.toStdString());
  TInteraction::Current().ShowMessage("Sql File \"" + name + "\" Saved");
}

void TSqlForm::Font1Click() {
  QFont font = SqlGrid->font();
  if (TInteraction::Current().SelectFont(font)) SqlGrid->setFont(font);
}

void TSqlForm::actRunSqlExecute() {
  // A running script handles window messages between its statements, so a second run could
  // otherwise start inside the first.
  if (FRunning) return;
  FElapsed = 0;
  FAffected = 0;
  FCatalogChanged = false;
  FStopLine.clear();
  const double start = TickMs();
  SqlStatusBar->clearMessage();
  ShowGridError(QString());
  // This first line is a placeholder. Errors are appended below it, and it is cut off after the
  // run.
  memInfo->setPlainText("Executing...");
  SetInfoColor(false);
  const std::string text = edtSql->TextToRun().toStdString();
  TDBDictionary* dict = FFactory ? FFactory->GetDictionary() : nullptr;
  // Without a dictionary the record count is asked for; OpenQuery can still give it up.
  FQuery.SetQueryRecCount(dict ? dict->CanCountRecords(text) : true);

  // A close that came while a script ran is done once it has unwound.
  auto closeIfAsked = [this] {
    if (!FCloseRequested) return;
    FCloseRequested = false;
    // The zero timer delays the close until control is back in the event loop, when nothing of
    // this run is on the stack. The callback is copied into the lambda, so it does not depend on
    // the member later.
    if (FOnCloseLater)
      QTimer::singleShot(0, this, Guarded([close = FOnCloseLater] { close(); }));
    else
      QTimer::singleShot(0, this, [this] { close(); });
  };
  try {
    RunSql(text);
  } catch (...) {
    // An exception must not swallow a close that was asked for during the run, so it is queued on
    // this path too.
    closeIfAsked();
    throw;
  }

  // The "Executing..." line goes.
  QString info = memInfo->toPlainText();
  // "Executing..." followed by an error line leaves just the error. Without a line break there is
  // nothing to keep.
  const qsizetype eol = info.indexOf('\n');
  memInfo->setPlainText(eol < 0 ? QString() : info.mid(eol + 1));
  if (FQuery.Active()) {
    ShowInfo(false);
    FQuery.TakeDisplayFormats();
    SqlGrid->FitColumns(200);
    FElapsed = TickMs() - start;
    QString status;
    // Gives for instance "12 record(s), 0.250 second(s)". When the count was switched off, only
    // the time is shown.
    if (FQuery.QueryRecCount()) status = QString::asprintf("%lld record(s), ", static_cast<long long>(FQuery.RecordCount()));
    status += QString::asprintf("%.3f second(s)", FElapsed / 1000);
    // A stopped script says so before its timing, also over the rows of its
    // last select.
    if (!FStopLine.isEmpty()) status = FStopLine + " " + status;
    SqlStatusBar->showMessage(status);
  } else {
    FElapsed = TickMs() - start;
    ShowInfo(true);
    memInfo->appendPlainText(QString::number(FAffected) + " Affected");
    memInfo->appendPlainText(QString::fromStdString(GeneralFloat(FElapsed / 1000)) + " seconds. ");
    if (!FStopLine.isEmpty()) SqlStatusBar->showMessage(FStopLine);
  }
  // This only queues the close, so the catalog callback on the next line is still called.
  closeIfAsked();
  if (FCatalogChanged && FOnCatalogChanged) FOnCatalogChanged();
}

void TSqlForm::RunSql(const std::string& runText) {
  // The old result is closed first, so a run that fails cannot end with the previous rows in the
  // grid.
  FQuery.Close();
  TLog::GetLogger("Global")->Debug(runText);
  TWaitCursor wait;
  SetInfoColor(false);
  ShowInfo(true);

  // Definitions, then a value for every parameter.
  // Line breaks stay as typed: a text literal over two lines keeps its own.
  const std::string sql = FParser.Process(runText);
  FScript.SetSQL(sql);
  // The script is used to find the parameters, also when the text turns out to be a single query.
  // Cancelling the input box gives an empty string, and the run goes on.
  for (int i = 0; i < FScript.Params().Count(); ++i)
    FScript.Params()[i].SetAsString(TDefinedValuesParser::AskValue(FScript.Params()[i].Name()));

  // One select (or pragma) is a query; anything else, and a text of several
  // statements, runs as a script.
  const TSqlSyntax syntax = FScript.Connection() ? FScript.Connection()->Syntax() : TSqlSyntax::MySQL();
  const std::string lower = LowerCase(Trim(sql));
  // The lower-case copy serves only these tests. "select 1; select 2" has two statements and runs
  // as a script, as does a text starting with "with"; rows such a script leaves still reach the
  // grid.
  const bool query = (lower.rfind("select", 0) == 0 || lower.rfind("pragma", 0) == 0) &&
                     SplitSqlScript(sql, syntax).size() <= 1;
  if (!query) {
    RunScript(sql);
    return;
  }

  // A query: the values asked for go with it as parameters.
  FQuery.Query().SetSQL(sql);
  for (int i = 0; i < FQuery.Query().Params().Count(); ++i) {
    TUniParam& to = FQuery.Query().Params()[i];
    // Values are matched by name, not by position. A null is passed on as null and not as an empty
    // string.
    if (TUniParam* from = FScript.Params().FindParam(to.Name())) {
      if (from->IsNull())
        to.Clear();
      else
        to.SetAsString(from->Text(0));
    }
  }
  if (lower.rfind("pragma", 0) == 0 || LowerCase(sql).find(" pivot") != std::string::npos)
    FQuery.SetQueryRecCount(false);
  OpenQuery();
}

void TSqlForm::RunScript(const std::string& sql) {
  // A script's statements run as text; the rows of its last select are held whole.
  FQuery.Query().SetUniDirectional(false);
  FQuery.Query().SetServerCursor(false);
  const TSqlSyntax syntax = FScript.Connection() ? FScript.Connection()->Syntax() : TSqlSyntax::MySQL();
  // Serves only the "Stopped: 2 of 5 statements ran." message, for comparison with FStatementsRun.
  const size_t statements = SplitSqlScript(sql, syntax).size();
  FRunning = true;
  FStopRequested = false;
  FStatementsRun = 0;
  actPause->setEnabled(true);
  actRunSql->setEnabled(false);
  // The destructor restores the buttons and FRunning on every way out, exceptions included. Were
  // FRunning left set, the form would refuse to run anything or to close.
  struct TRunEnd {
    TSqlForm* Form;
    ~TRunEnd() {
      Form->FRunning = false;
      Form->actPause->setEnabled(false);
      Form->actRunSql->setEnabled(true);
    }
  } runEnd{this};
  // The window shows the run and its Stop before the first statement starts.
  ProcessMessages();
  try {
    // Stop or a close may already have come in while messages were handled just above. Then
    // nothing is executed, and the message says 0 statements ran.
    if (!FStopRequested) FScript.Execute();
  } catch (const EScriptStopped&) {
    // Stop after a statement: the rest does not run.
  }
  // A stop that arrives after the last statement changed nothing, so it is not mentioned.
  if (FStopRequested && static_cast<size_t>(FStatementsRun) < statements) {
    FStopLine = QString("Stopped: %1 of %2 statements ran.").arg(FStatementsRun).arg(statements);
    AddInfo(FStopLine, false);
  }
  if (FQuery.Query().Active()) FQuery.OpenFromQuery();
}

// Opens the query and, if that fails, tries at most once more. Errors end up as red lines in the
// message panel and are not passed to the caller.
void TSqlForm::OpenQuery() {
  try {
    FQuery.Open();
    return;
  } catch (const Exception& e) {
    const std::string msg = Trim(e.Message());
    // This one message leads to a second attempt with unchanged settings, and only an error of
    // that attempt is shown.
    if (msg == "Invalid expression") {
      try {
        FQuery.Open();
      } catch (const Exception& again) {
        AddInfo(QString::fromStdString(again.Message()), true);
        ShowInfo(true);
      }
      return;
    }
    // The count was already off, so the error belongs to the query itself and a repeat would gain
    // nothing.
    if (!FQuery.QueryRecCount()) {
      AddInfo(QString::fromStdString(e.Message()), true);
      ShowInfo(true);
      return;
    }
  }
  // The record count is an extra: whatever made the query fail with it, the
  // query runs again without it, and only an error of its own is shown.
  FQuery.SetQueryRecCount(false);
  try {
    FQuery.Open();
  } catch (const Exception& e) {
    AddInfo(QString::fromStdString(e.Message()), true);
    ShowInfo(true);
  }
}

void TSqlForm::ProcessMessages() {
  // A message pump set in the application hooks takes the place of Qt's own.
  if (auto& pump = AppHooks().ProcessMessages)
    pump();
  else
    QApplication::processEvents();
}

void TSqlForm::scrSqlAfterExecute(const std::string& statement, int64_t rowsAffected) {
  ++FStatementsRun;
  if (ChangesSchemasOrTables(statement)) FCatalogChanged = true;
  // Rows are added up only for statements that leave no open result.
  if (!FQuery.Query().Active() && rowsAffected > 0) {
    // Integer division finds a passed thousand: from 990 to 1015 the quotient goes from 0 to 1 and
    // the count is shown; from 1015 to 1040 it stays 1.
    const int64_t before = FAffected;
    FAffected += rowsAffected;
    // Every 1000 rows the count is shown (also when a statement jumps past a thousand).
    if (FAffected / 1000 != before / 1000)
      memInfo->setPlainText("Executing... " + QString::number(FAffected) + " Affected");
  }
  // Between two statements the window handles its messages: it repaints,
  // and Stop or a close is seen here.
  ProcessMessages();
  // Tested after the messages were handled, so a Stop seen just now takes effect before the next
  // statement. The finished statement is already counted.
  if (FStopRequested) throw EScriptStopped();
}

void TSqlForm::scrSqlError(const Exception& e, TErrorAction& action) {
  AddInfo(QString::fromStdString(e.Message()), true);
  AddInfo(QString(), true);
  // The first error ends the script; the statements after it do not run.
  action = TErrorAction::eaAbort;
  if (TUniConnection* c = FScript.Connection()) ReopenIfDBF(*c);
}

void TSqlForm::qrySqlOnUpdateError(const Exception& e, bool& goOn) {
  const QString message = QString::fromStdString(e.Message());
  // The message panel is hidden behind the grid at this point, so the same text also goes to the
  // grid's error line and the status bar.
  AddInfo(message, true);
  AddInfo(QString(), true);
  // The grid stays in view: its own line says the change was refused and
  // is still pending, to be put right and posted again or cancelled.
  ShowGridError("Not saved: " + message + " - correct the value and Post again, or Cancel.");
  SqlStatusBar->showMessage(message);
  goOn = false;
}

void TSqlForm::ShowGridError(const QString& text) {
  lblGridError->setText(text);
  lblGridError->setVisible(!text.isEmpty());
}

void TSqlForm::ClearGridError() {
  // isHidden tells the label's own state, while isVisible would also be false when the message
  // panel is in front. Without an error line the status bar text is left alone.
  if (lblGridError->isHidden()) return;
  ShowGridError(QString());
  SqlStatusBar->clearMessage();
}

void TSqlForm::ApplyCachedUpdates() {
  // The old error goes first, because applying the updates can raise a new one through
  // qrySqlOnUpdateError.
  ClearGridError();
  FQuery.ApplyUpdates();
}

// The error line stays after Cancel as long as other changes are pending.
void TSqlForm::dbnvgr1Click(int button) {
  if (button == TDBNavigator::nbPost && FQuery.CachedUpdates())
    ApplyCachedUpdates();
  else if (button == TDBNavigator::nbCancel && !FQuery.UpdatesPending())
    ClearGridError();
}

// Opens an editor on the selected field, read-only when the query cannot be changed. With
// applyAtOnce the change is posted straight away; otherwise it waits for Post.
void TSqlForm::EditCell(TFieldEditor* editor, bool applyAtOnce) {
  const int field = SqlGrid->SelectedField();
  if (field < 0 || !FQuery.Active()) return;
  editor->SetFieldName(FQuery.Field(field).Name);
  editor->SetDataSource(&FQuery);
  editor->SetReadOnly(!FQuery.CanModify());
  // The grid is disabled while the editor is open, so the current cell cannot be changed there.
  // Both ways out must enable it again and detach the editor from the query.
  SqlGrid->setEnabled(false);
  try {
    editor->Edit();
  } catch (...) {
    SqlGrid->setEnabled(true);
    editor->SetDataSource(nullptr);
    throw;
  }
  SqlGrid->setEnabled(true);
  editor->SetDataSource(nullptr);
  if (applyAtOnce && FQuery.CachedUpdates() && FQuery.UpdatesPending()) ApplyCachedUpdates();
}

// A click opens text memos in the string editor and shows ftVarBytes values as hex in the viewer.
// Other types do nothing. RecNo is below 0 when there is no current row to read.
void TSqlForm::SqlGridCellClick(int field) {
  if (field < 0 || field >= FQuery.FieldCount()) return;
  const TFieldType type = FQuery.Field(field).DataType;
  if (type == TFieldType::ftMemo || type == TFieldType::ftWideMemo) {
    EditCell(FStringEditor, false);
  } else if (type == TFieldType::ftVarBytes && FQuery.RecNo() >= 0) {
    FTextViewer->ShowText(TextToHex(FQuery.Value(FQuery.RecNo(), field)));
  }
}

void TSqlForm::mniEditCellClick() {
  const int field = SqlGrid->SelectedField();
  if (field < 0 || field >= FQuery.FieldCount()) return;
  const TFieldType type = FQuery.Field(field).DataType;
  // Numbers and text share the string editor, and their changes wait for Post. Dates and times use
  // the date editor and are applied at once. Other types, such as binary ones, have no editor
  // here.
  if (IsNumericFieldType(type) || IsStringFieldType(type) || IsTextLobFieldType(type))
    EditCell(FStringEditor, false);
  else if (IsDateOrTimeFieldType(type))
    EditCell(FDateEditor, true);
}
