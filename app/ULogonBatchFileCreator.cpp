/*
 * Fills the batch options with pointers to the application's own logon settings, not copies; a
 * side without a database gives null.
 */
#include "ULogonBatchFileCreator.h"

#include "UDataApp.h"
#include "ULogonBatchOptions.h"

std::unique_ptr<TBatchOptions> TLogonBatchFileCreator::CreateOptions() {
  auto options = std::make_unique<TLogonBatchOptions>();
  TDataApp* app = TDataApp::GetInstance();
  options->SourceLogon = app->GetSourceLogonOption();
  options->DestLogon = app->GetDestLogonOption();
  return options;
}
