// The wizard of a set of sources into one destination: "Open Source Set",
// "Config Source" (for file sources), "Set Target", "Summary", "Convert
// Data".
#pragma once

#include "UConvertWizard.h"

class TNTo1Wizard : public TConvertWizard {
public:
  using TConvertWizard::TConvertWizard;

  // The sources are files whose parse settings need a page of their own.
  bool NeedsConfiguration = false;
  TWizardDlg* SourceSetDlg = nullptr;
  TWizardDlg* OpenSourceDlg = nullptr;
  TWizardDlg* SetTargetDlg = nullptr;
  TWizardDlg* SummaryDlg = nullptr;
  TWizardDlg* OutputDlg = nullptr;

protected:
  void CreatePages() override;
  void AddStepNames() override;
};

// Whether the sources of a set type are files: IsFileSourceType of the
// source type without its "Set" suffix.
bool SourceSetNeedsConfiguration(const std::string& sourceType);
