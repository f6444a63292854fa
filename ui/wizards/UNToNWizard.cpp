/*
 * Builds the captions and the pages of the set-to-set wizard from the source type. Both methods
 * list the steps in the same order and ask the same question about the type, so the optional
 * configuration step and its page come or go together.
 */
#include "UNToNWizard.h"

#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UNTo1Wizard.h"
#include "UWizardDlg.h"

void TNToNWizard::AddStepNames() {
  NeedsConfiguration = SourceSetNeedsConfiguration(TypeOptions().SourceType);
  FStepNames = {"Open Source Set"};
  if (NeedsConfiguration) FStepNames << "Config Source";
  FStepNames << "Set Target Set" << "Map Items" << "Summary" << "Convert Data";
}

void TNToNWizard::CreatePages() {
  const TConvertTypeOptions& options = TypeOptions();
  // Worked out again here, so the pages do not depend on AddStepNames having run before.
  NeedsConfiguration = SourceSetNeedsConfiguration(options.SourceType);
  SourceSetDlg = AddPage(Factory().NewSourceSetDlg(options));
  if (NeedsConfiguration) OpenSourceDlg = AddPage(Factory().NewOpenSourceDlg(options));
  SetTargetSetDlg = AddPage(Factory().NewSetTargetSetDlg(options));
  ItemMapDlg = AddPage(Factory().NewItemMapDlg(options));
  SummaryDlg = AddPage(Factory().NewSummaryDlg(options));
  OutputDlg = AddPage(Factory().NewOutputDlg(options));
}
