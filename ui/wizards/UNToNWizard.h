// The wizard of a set of sources into a set of destinations: "Open Source
// Set", "Config Source" (for file sources), "Set Target Set", "Map Items",
// "Summary", "Convert Data".
#pragma once

#include "UConvertWizard.h"

class TNToNWizard : public TConvertWizard {
public:
  using TConvertWizard::TConvertWizard;

  bool NeedsConfiguration = false;
  TWizardDlg* SourceSetDlg = nullptr;
  TWizardDlg* OpenSourceDlg = nullptr;
  TWizardDlg* SetTargetSetDlg = nullptr;
  TWizardDlg* ItemMapDlg = nullptr;
  TWizardDlg* SummaryDlg = nullptr;
  TWizardDlg* OutputDlg = nullptr;

protected:
  void CreatePages() override;
  void AddStepNames() override;
};
