/*
 * Sets up the steps and pages of a wizard that takes a set of sources into one destination, with a
 * configuration step when the sources are files. AddStepNames and CreatePages each work out
 * NeedsConfiguration from the same source type, so step names and pages match by position.
 */
#include "UNTo1Wizard.h"

#include "ConvertFileUtils.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UWizardDlg.h"

bool SourceSetNeedsConfiguration(const std::string& sourceType) {
  return TConvertSessionObjectFactory::IsFileSourceType(RemoveSetSuffix(sourceType));
}

void TNTo1Wizard::AddStepNames() {
  NeedsConfiguration = SourceSetNeedsConfiguration(TypeOptions().SourceType);
  FStepNames = {"Open Source Set"};
  if (NeedsConfiguration) FStepNames << "Config Source";
  FStepNames << "Set Target" << "Summary" << "Convert Data";
}

void TNTo1Wizard::CreatePages() {
  const TConvertTypeOptions& options = TypeOptions();
  NeedsConfiguration = SourceSetNeedsConfiguration(options.SourceType);
  SourceSetDlg = AddPage(Factory().NewSourceSetDlg(options));
  // For other sources OpenSourceDlg stays null, so test it before use.
  if (NeedsConfiguration) OpenSourceDlg = AddPage(Factory().NewOpenSourceDlg(options));
  SetTargetDlg = AddPage(Factory().NewSetTargetDlg(options));
  SummaryDlg = AddPage(Factory().NewSummaryDlg(options));
  OutputDlg = AddPage(Factory().NewOutputDlg(options));
}
