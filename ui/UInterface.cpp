#include "UInterface.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

#include "UApp.h"
#include "UAppHooks.h"
#include "UMainForm.h"

namespace {
// Every exception that reaches the message loop goes to the application
// object's handler instead of crossing a Qt frame.
class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      Report(e.what());
    } catch (...) {
      Report("Unknown exception");
    }
    return false;
  }

private:
  static void Report(const std::string& message) {
    try {
      TApp::GetInstance()->HandleException(message);
    } catch (...) {
    }
  }
};

int* GArgc = nullptr;
char** GArgv = nullptr;
QString GTitle;
std::unique_ptr<QApplication> GApplication;

QApplication& Application() {
  if (!GApplication) {
    QApplication::setApplicationName(GTitle);
    QApplication::setApplicationDisplayName(GTitle);
    GApplication = std::make_unique<TGuardedApplication>(*GArgc, GArgv);
  }
  return *GApplication;
}

void RunInterface() {
  QApplication& app = Application();
  TMainForm form(GTitle);
  form.show();
  app.exec();
}

void ShowExceptionReport(const std::string& message) {
  Application();
  QMessageBox::critical(nullptr, GTitle, QString::fromStdString(message));
}


bool ConfirmYesNo(const std::string& question) {
  Application();
  return QMessageBox::question(nullptr, GTitle, QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ProcessMessages() {
  if (GApplication) QApplication::processEvents();
}
}  // namespace

void InstallInterfaceHooks(int& argc, char** argv, const std::string& title) {
  GArgc = &argc;
  GArgv = argv;
  GTitle = QString::fromStdString(title);
  TAppHooks::RunInterface() = RunInterface;
  TAppHooks::ShowExceptionReport() = ShowExceptionReport;
  TAppHooks::ConfirmYesNo() = ConfirmYesNo;
  TAppHooks::ProcessMessages() = ProcessMessages;
}
