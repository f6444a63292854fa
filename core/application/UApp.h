// The application object: one per process. It is built along a chain of
// classes (TApp -> TDataApp -> TConvertApp -> TDBConvertApp -> TTabulix ->
// TTabulon), each adding one layer, and chooses between the interface and the
// command-line run by the process's parameters.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TFileLogAppender;

class TApp {
public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // The object in the application-object slot; raises "TApp not create."
  // when there is none.
  static TApp* GetInstance();
  // True when the application object exists and has started the interface.
  static bool IsGUIStarted();

  // The process's parameters (argv[1..]); the main routine sets them once.
  static void SetParams(std::vector<std::string> params);
  static const std::vector<std::string>& Params();

  // The exit status of the process, decided by Start: 0 after an interface
  // run; after a command-line run 0 when the run succeeded, 1 otherwise.
  static int ExitStatus();

  // True when the process has at least one parameter.
  virtual bool HasCmdLineParams();
  // Run-wide numbers are published here, before the run is chosen.
  virtual void Init() {}
  // Writes "Start " + Name, calls Init, then runs the command-line runner
  // (any parameter at all) or the interface.
  virtual void Start();
  // The command-line run; false here.
  virtual bool RunCmdLine() { return false; }
  // The operating-system name, followed by the database versions of the
  // connected sides where a subclass knows them.
  virtual void GetSystemInfo(std::string& text);

  // The handler of unexpected errors: logs message at error level on
  // "Global"; in the interface also opens the error report; then clears the
  // error memory log.
  void HandleException(const std::string& message);

  // The executable's file name with its first ".exe" removed (letter case
  // counts, so "X.EXE" stays "X.EXE").
  static std::string NameFromExeFileName(const std::string& fileName);

  const std::string Name;

protected:
  // Raises the silent abort when an application object exists already;
  // otherwise takes Name from the executable and fills the slot.
  TApp();
  static TApp*& Slot();

private:
  bool FGUIStarted = false;
  std::unique_ptr<TFileLogAppender> FExceptionLogAppender;
  void StartExceptionLogging();
  void StopExceptionLogging();
};
