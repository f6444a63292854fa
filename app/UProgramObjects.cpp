/*
 * Sets up the program-wide services in the constructor, logging first, and installs the hook and
 * registrations that later objects rely on.
 */
#include "UProgramObjects.h"

#include "UAppConfig.h"
#include "UAppHooks.h"
#include "UDBConvertObjectFactory.h"
#include "UDBExportSettings.h"
#include "UDBImportSettings.h"
#include "UDBReadSettings.h"
#include "UDebugHelper.h"
#include "UFileLineCountCache.h"
#include "ULog.h"
#include "UMysqlWriter.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UTextFileModels.h"

TProgramObjects::TProgramObjects() {
  TLog::Init();
  TDebugHelper::Init();
  GetRegexEngine();
  // Table structures get the date-format parser of their database kind.
  AppHooks().DateFormatParserFactory = &TDBConvertObjectFactory::CreateDateFormatParser;
  TDBImportSettings::Load();
  TDBReadSettings::Load();
  TDBExportSettings::Load();
  FileLineCountCache();
  RegisterTextFileModels();
  RegisterDatabaseWriters();
}

TProgramObjects::~TProgramObjects() {
  // Only the debug helper and the log are shut down here, in the reverse of their Init order.
  TDebugHelper::Done();
  TLog::Done();
}
