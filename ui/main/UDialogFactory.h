// Opens the about box, the start-task dialog and the update notices, and
// remembers whether the start-task dialog was already shown at launch.
#pragma once

#include <string>

class TDialogFactory {
public:
  void ShowAboutBox();
  // The start-task dialog, modal; task is its task string. Tests put their
  // own answer in its place (MainHooks().StartTask).
  void ShowStartTask(std::string& task);
  // Once per run, when "ShowTaskListOnLaunch" is on (default on): the
  // start-task dialog; otherwise task stays empty.
  void ShowStartTaskOnLaunch(std::string& task);
  void CheckUpdateManually();
  void NotifyUpdateAuto();

  bool LaunchShown() const { return FLaunchShown; }

private:
  bool FLaunchShown = false;
};
