#include "UInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QIcon>
#include <QPointer>
#include <QWindow>
#include <memory>

#include "ConvertFileUtils.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UBatchFileCreator.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizardFactory.h"
#include "UCreateTableDlg.h"
#include "UDBLogon.h"
#include "UExceptionReportDlg.h"
#include "UExceptionStat.h"
#include "UGuiApplication.h"
#include "UFileNameEdit.h"
#include "UInteraction.h"
#include "ULogonDialogMaker.h"
#include "UMainForm.h"
#include "UMainHooks.h"
#include "USSHConnection.h"
#include "USelectSourceFileTypeDlg.h"
#include "USessionSaveDlg.h"
#include "USessionSaver.h"
#include "USimpleBatchFileCreateDlg.h"
#include "USqlForm.h"
#include "UTableDestDataViewer.h"
#include "UTextViewerForm.h"
#include "UViewDataForm.h"
#include "UWizardPages.h"

namespace {
int* GArgc = nullptr;
char** GArgv = nullptr;
QString GTitle;
std::unique_ptr<QApplication> GApplication;
QPointer<QWidget> GMainForm;

// The application object: the one that exists (a test's), else a new one.
void EnsureApplication() {
  if (QApplication::instance() || !GArgc) return;
  GApplication = std::make_unique<TGuiApplication>(*GArgc, GArgv, GTitle);
}

// The viewers centre on the main window (on the active one before it exists).
QWidget* DialogParent() {
  if (GMainForm) return GMainForm.data();
  return QApplication::activeWindow();
}

// The application object made for the interface run goes when the run ends,
// before the program-wide objects it may still log to.
struct TApplicationRun {
  TApplicationRun() { EnsureApplication(); }
  ~TApplicationRun() { GApplication.reset(); }
};

// The message loop runs until the main window closes, also when other
// windows (a viewer, a dialog shown without waiting) are still open; exit,
// not quit, which another window could refuse by ignoring its close.
void RunInterface() {
  TApplicationRun run;
  // The icon installed with the program (tabulon.svg in the icon theme).
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(QIcon::fromTheme("tabulon"));
  TMainForm form(GTitle);
  GMainForm = &form;
  form.show();
  QObject::connect(form.windowHandle(), &QWindow::visibleChanged, &form, [](bool visible) {
    if (!visible) QApplication::exit(0);
  });
  QApplication::exec();
}

void ShowExceptionReport(const std::string& message) {
  EnsureApplication();
  TExceptionReportDlg::ShowReport(message);
}

bool ConfirmYesNo(const std::string& question) {
  EnsureApplication();
  return TInteraction::Current().AskYesNo(QString::fromStdString(question));
}

bool ConfirmOkCancel(const std::string& question) {
  EnsureApplication();
  return TInteraction::Current().AskOkCancel(QString::fromStdString(question));
}

void ProcessMessages() {
  if (QApplication::instance()) QApplication::processEvents();
}

void ShowTextViewer(const std::string& caption, const std::string& text) {
  EnsureApplication();
  TTextViewerForm form(DialogParent());
  form.SetCaption(caption);
  form.ShowText(text);
}

// The session-save dialog with the session's file, filter and extension.
bool SaveSessionDialog(TSessionSaveRequest& request) {
  EnsureApplication();
  TSessionSaveDlg dlg(DialogParent());
  dlg.edtSessionFile->SetFileName(QString::fromStdString(request.FileName));
  dlg.edtSessionFile->Filter = QString::fromStdString(request.FileFilter);
  dlg.edtSessionFile->DefaultExt = QString::fromStdString(request.DefaultExt);
  if (!request.InitialDir.empty()) dlg.edtSessionFile->InitialDir = QString::fromStdString(request.InitialDir);
  dlg.LblSessionDesc->setText(QString::fromStdString(request.Description));
  if (!dlg.Execute()) return false;
  request.FileName = dlg.edtSessionFile->FileName().toStdString();
  request.MakeBatchFile = dlg.MakeBatchFile();
  return true;
}

// The batch-file dialog on the creator's options.
void ShowBatchFileDialog(TBatchOptions& options, const std::string& kind, const std::string& sessionFile) {
  EnsureApplication();
  TSimpleBatchFileCreateDlg dlg(DialogParent());
  dlg.SetBatchOptions(&options);
  dlg.SetKind(kind);
  if (!sessionFile.empty()) dlg.SetSessionFile(sessionFile);
  dlg.Execute();
}

// The run page's View of a destination table: the data-view window.
void ShowTableData(const std::string& caption, TDBObjectFactory* database, const std::string& sql) {
  EnsureApplication();
  TViewDataForm form(DialogParent());
  form.setWindowTitle(QString::fromStdString(caption));
  form.SetConnection(database);
  form.OpenSql(sql);
}

// The create-table dialog of the table creation commands. It has no parent:
// its command owns it.
std::unique_ptr<TCreateTableDialogHook> MakeCreateTableDialog() {
  EnsureApplication();
  return std::make_unique<TCreateTableDlg>();
}

// The main window's wizards: a convert type with the source store type
// chosen before it ("File", "Url"; empty: the type's own).
void RunWizard(const std::string& convertType, const std::string& sourceStoreType, QWidget* owner) {
  auto options = std::make_unique<TConvertTypeOptions>(convertType);
  options->SourceStoreType = sourceStoreType;
  TConvertWizardFactory::RunWizard(std::move(options), owner);
}

void RunWizardWithSession(const std::string& sessionFile, const std::string& convertType, QWidget* owner) {
  TConvertWizardFactory::RunWizardWithSession(sessionFile, convertType, owner);
}

// The source-kind choice before "Import From File", without its format
// group; it offers the kind chosen last time.
bool SelectSourceKind(std::string& sourceKind) {
  static QString last = "File";
  TSelectSourceFileTypeDlg dlg(DialogParent());
  dlg.HideFormatChoice();
  for (QAbstractButton* b : dlg.SourceFromButtons->buttons())
    if (b->text() == last) b->setChecked(true);
  dlg.Confirmed = false;
  if (!dlg.Execute()) return false;
  last = dlg.GetSourceFrom();
  sourceKind = last.toStdString();
  return true;
}

// A query tab's SQL window; the tab owns it.
TQueryWindow* NewQueryWindow(QWidget* parent) { return new TSqlForm(parent); }

// "Create Batch File": the application's batch-file dialog, no session
// chosen yet.
void ShowMainBatchFileDialog() {
  if (AppHooks().ShowBatchFileDialog) AppHooks().ShowBatchFileDialog();
}

// The object tree's "View Table Struct": the create-table dialog read-only,
// without an owner.
void ShowTableStruct(TTableCreator* creator, TDBDictionary* dictionary, const TTableInfo& definition) {
  EnsureApplication();
  TCreateTableDlg dlg;
  dlg.SetReadOnly();
  dlg.SetTableCreator(creator);
  dlg.SetDictionary(dictionary);
  dlg.LoadTableStruct(definition);
  dlg.ShowModal();
}
}  // namespace

void InstallInterfaceHooks(int& argc, char** argv, const std::string& title) {
  GArgc = &argc;
  GArgv = argv;
  GTitle = QString::fromStdString(title);
  AppHooks().RunInterface = RunInterface;
  AppHooks().ShowExceptionReport = ShowExceptionReport;
  AppHooks().StartErrorLog = &TExceptionStat::Init;
  AppHooks().StopErrorLog = &TExceptionStat::Done;
  AppHooks().ClearErrorLog = &TExceptionStat::Clear;
  AppHooks().ShowReportIfError = &TExceptionStat::ShowReportIfError;
  AppHooks().ProcessMessages = ProcessMessages;
  AppHooks().ConfirmYesNo = ConfirmYesNo;
  AppHooks().SessionSaveDialog = SaveSessionDialog;
  AppHooks().BatchFileDialog = ShowBatchFileDialog;
  AppHooks().ShowTextViewer = ShowTextViewer;
  AppSlots().SSHConfirm = ConfirmOkCancel;
  AppSlots().CreateTableDialogMaker = MakeCreateTableDialog;
  MainHooks().ShowTableData = ShowTableData;
  MainHooks().RunWizard = RunWizard;
  MainHooks().RunWizardWithSession = RunWizardWithSession;
  MainHooks().SelectSourceKind = SelectSourceKind;
  MainHooks().NewQueryWindow = NewQueryWindow;
  MainHooks().ShowBatchFileDialog = ShowMainBatchFileDialog;
  MainHooks().ShowTableStruct = ShowTableStruct;
  RegisterWizardPages();
  AppSlots().LogonDialogMaker = MakeLogonDialog;
}
