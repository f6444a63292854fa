/*
 * Chooses the steps and pages of a wizard with one source, where a URL source gets one page more.
 * AddStepNames and CreatePages both branch on IsUrlSource and must keep the same order and count,
 * because WirePages gives each page its step by position.
 */
#include "U1To1Wizard.h"

#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UWizardDlg.h"

bool T1To1Wizard::IsUrlSource() const { return TypeOptions().SourceStoreType == "Url"; }

void T1To1Wizard::AddStepNames() {
  if (IsUrlSource())
    FStepNames = {"Open Url", "Config Source", "Set Target", "Summary", "Convert Data"};
  else
    FStepNames = {"Open Source", "Set Target", "Summary", "Convert Data"};
}

void T1To1Wizard::CreatePages() {
  const TConvertTypeOptions& options = TypeOptions();
  if (IsUrlSource()) {
    TWizardPageRequest request(TWizardPageKind::OpenUrl);
    request.Options = &options;
    OpenUrlDlg = AddPage(NewWizardPage(request));
    // The first page has no page to go back to; in this branch the open-source page comes second
    // and keeps its button.
    OpenUrlDlg->HideBackButton();
    OpenSourceDlg = AddPage(Factory().NewOpenSourceDlg(options));
  } else {
    OpenSourceDlg = AddPage(Factory().NewOpenSourceDlg(options));
    OpenSourceDlg->HideBackButton();
  }
  SetTargetDlg = AddPage(Factory().NewSetTargetDlg(options));
  SummaryDlg = AddPage(Factory().NewSummaryDlg(options));
  OutputDlg = AddPage(Factory().NewOutputDlg(options));
}
