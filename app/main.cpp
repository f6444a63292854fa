// The program's entry point: creates the program-wide objects, asks the
// product for its application object, starts it and ends the process.
#include <cstdio>
#include <string>
#include <vector>

#include "UApp.h"
#include "USysUtils.h"
#include "UInterface.h"
#include "UProgramObjects.h"
#include "UTabulon.h"

int main(int argc, char** argv) {
  TProgramObjects programObjects;
  TApp::SetParams(std::vector<std::string>(argv + 1, argv + argc));
  // A command-line run creates no interface object and needs no display.
  if (TApp::Params().empty()) InstallInterfaceHooks(argc, argv, TTabulon::DisplayName);
  TTabulon* app = nullptr;
  try {
    app = TTabulon::GetInstance();
  } catch (const EAbort&) {
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  app->Start();
  return TApp::ExitStatus();
}
