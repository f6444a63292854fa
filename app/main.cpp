// The program's entry point: creates the program-wide objects, asks the
// product for its application object, starts it and ends the process.
#include <cstdio>
#include <string>
#include <vector>

#include "UApp.h"
#include "UAppConfig.h"
#include "UDBConvertObjectFactory.h"
#include "UDBExportSettings.h"
#include "UDBImportSettings.h"
#include "UDBReadSettings.h"
#include "UDebugHelper.h"
#include "UFileLineCountCache.h"
#include "UInterface.h"
#include "UMysqlWriter.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UTabulon.h"
#include "UTextFileModels.h"

namespace {
// The program-wide objects, created before the application object and freed
// in reverse order after it.
struct TProgramObjects {
  TProgramObjects() {
    TLog::Init();
    TDebugHelper::Init();
    GetRegexEngine();
    // Table structures get the date-format parser of their database kind.
    SetDateFormatParserFactory(&TDBConvertObjectFactory::CreateDateFormatParser);
    TDBImportSettings::Load();
    TDBReadSettings::Load();
    TDBExportSettings::Load();
    FileLineCountCache();
    RegisterTextFileModels();
    RegisterDatabaseWriters();
  }
  ~TProgramObjects() {
    TDebugHelper::Done();
    TLog::Done();
  }
};
}  // namespace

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
