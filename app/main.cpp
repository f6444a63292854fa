// The program's entry point: creates the program-wide objects and the
// product's application object, which it owns, starts it and ends the
// process.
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
  TConvertApp::TOwner<TTabulon> app;
  try {
    app = TTabulon::Create();
  } catch (const EAbort&) {
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  app->Start();
  return TApp::ExitStatus();
}
