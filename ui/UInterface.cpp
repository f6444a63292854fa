#include "UInterface.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QWindow>
#include <memory>

#include "ConvertFileUtils.h"
#include "UAppHooks.h"
#include "UDBLogon.h"
#include "UExceptionReportDlg.h"
#include "UExceptionStat.h"
#include "UGuiApplication.h"
#include "UInteraction.h"
#include "ULogonDialogMaker.h"
#include "UMainForm.h"
#include "USSHConnection.h"
#include "USessionSaver.h"
#include "UTextViewerForm.h"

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

// Until the session-save dialog of its own exists: the save-file dialog with
// the session's filter and extension.
bool SaveSessionDialog(TSessionSaveRequest& request) {
  EnsureApplication();
  QString fileName = QString::fromStdString(request.FileName);
  if (!TInteraction::Current().SaveFileName(QString::fromStdString(request.Description),
                                            QString::fromStdString(request.FileFilter),
                                            QString::fromStdString(request.DefaultExt),
                                            QString::fromStdString(request.InitialDir), fileName))
    return false;
  request.FileName = fileName.toStdString();
  request.MakeBatchFile = false;
  return true;
}
}  // namespace

void InstallInterfaceHooks(int& argc, char** argv, const std::string& title) {
  GArgc = &argc;
  GArgv = argv;
  GTitle = QString::fromStdString(title);
  TAppHooks::RunInterface() = RunInterface;
  TAppHooks::ShowExceptionReport() = ShowExceptionReport;
  TAppHooks::StartErrorLog() = &TExceptionStat::Init;
  TAppHooks::StopErrorLog() = &TExceptionStat::Done;
  TAppHooks::ClearErrorLog() = &TExceptionStat::Clear;
  TAppHooks::ShowReportIfError() = &TExceptionStat::ShowReportIfError;
  TAppHooks::ProcessMessages() = ProcessMessages;
  TAppHooks::ConfirmYesNo() = ConfirmYesNo;
  TSSHConnection::ConfirmHook() = ConfirmOkCancel;
  TSessionSaver::SaveDialog() = SaveSessionDialog;
  SetTextViewerHook(ShowTextViewer);
  TDBLogon::LogonDialogMaker() = MakeLogonDialog;
}
