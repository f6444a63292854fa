#include "UDialogFactory.h"

#include "UAboutBoxDialog.h"
#include "UAppConfig.h"
#include "UNotifyUpdateDlg.h"
#include "UStartTaskDlg.h"

TDialogFactory::TStartTaskShow& TDialogFactory::StartTaskHook() {
  static TStartTaskShow hook;
  return hook;
}

void TDialogFactory::ShowAboutBox() {
  TAboutBoxDialog dlg;
  dlg.exec();
}

void TDialogFactory::ShowStartTask(std::string& task) {
  if (StartTaskHook()) {
    task = StartTaskHook()();
    return;
  }
  TStartTaskDlg dlg;
  dlg.exec();
  task = dlg.TaskString().toStdString();
}

void TDialogFactory::ShowStartTaskOnLaunch(std::string& task) {
  task.clear();
  if (ReadAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, true) && !FLaunchShown) {
    ShowStartTask(task);
    FLaunchShown = true;
  }
}

void TDialogFactory::CheckUpdateManually() { TNotifyUpdateDlg::CheckUpdateManually(); }

void TDialogFactory::NotifyUpdateAuto() { TNotifyUpdateDlg::NotifyUpdateAuto(); }
