// Opens the about box, the start-task dialog and the update notices, and
// remembers whether the start-task dialog was already shown at launch.
#pragma once

#include <functional>
#include <string>

class TDialogFactory {
public:
  // The start-task dialog, modal; answers its task string. Tests may put
  // their own answer in its place.
  using TStartTaskShow = std::function<std::string()>;
  static TStartTaskShow& StartTaskHook();

  void ShowAboutBox();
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
