// The one-source wizard: "Open Source" (or "Open Url" and "Config Source"
// for a source downloaded from a URL), "Set Target", "Summary", "Convert
// Data".
#pragma once

#include "UConvertWizard.h"

class T1To1Wizard : public TConvertWizard {
public:
  using TConvertWizard::TConvertWizard;

  TWizardDlg* OpenUrlDlg = nullptr;
  TWizardDlg* OpenSourceDlg = nullptr;
  TWizardDlg* SetTargetDlg = nullptr;
  TWizardDlg* SummaryDlg = nullptr;
  TWizardDlg* OutputDlg = nullptr;

protected:
  void CreatePages() override;
  void AddStepNames() override;

private:
  bool IsUrlSource() const;
};
