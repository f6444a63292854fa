/*
 * Runs the about box and the start-task dialog as modal locals and passes the update checks on to
 * TNotifyUpdateDlg.
 */
#include "UDialogFactory.h"

#include "UAboutBoxDialog.h"
#include "UAppSettings.h"
#include "UMainHooks.h"
#include "UNotifyUpdateDlg.h"
#include "UStartTaskDlg.h"

void TDialogFactory::ShowAboutBox() {
  TAboutBoxDialog dlg;
  dlg.exec();
}

void TDialogFactory::ShowStartTask(std::string& task) {
  if (const auto& answer = MainHooks().StartTask) {
    task = answer();
    return;
  }
  TStartTaskDlg dlg;
  dlg.exec();
  task = dlg.TaskString().toStdString();
}

void TDialogFactory::ShowStartTaskOnLaunch(std::string& task) {
  task.clear();
  if (TAppSettings::Current().ShowTaskListOnLaunch && !FLaunchShown) {
    ShowStartTask(task);
    // Set only after ShowStartTask returns, so an exception from it leaves the launch dialog still
    // due.
    FLaunchShown = true;
  }
}

void TDialogFactory::CheckUpdateManually() { TNotifyUpdateDlg::CheckUpdateManually(); }

void TDialogFactory::NotifyUpdateAuto() { TNotifyUpdateDlg::NotifyUpdateAuto(); }
