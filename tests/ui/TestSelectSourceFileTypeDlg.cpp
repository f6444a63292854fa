// The source-kind choice before a one-file import: OK confirms the chosen
// kind, the close box confirms nothing, and a "Url" answer gives the wizard
// its URL page.
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "USelectSourceFileTypeDlg.h"
#include "UiTestHelpers.h"
#include "WizardTestSupport.h"

namespace {

TEST(SelectSourceFileTypeDlg, OkConfirmsTheChosenKindAndTheCloseBoxNothing) {
  TSelectSourceFileTypeDlg dlg;
  EXPECT_EQ("Select Convert Type", dlg.windowTitle());
  // "File" is the answer before the user touches anything, so the later "Url" must come from the
  // click.
  EXPECT_EQ("File", dlg.GetSourceFrom());
  dlg.HideFormatChoice();
  EXPECT_TRUE(dlg.rgSourceFormat->isHidden());

  WhenModal([&](QWidget*) {
    // The buttons are found by object name with their index at the end; index 1 is the "Url"
    // choice.
    dlg.findChild<QRadioButton*>("rgSourceFrom1")->click();
    dlg.btnNext->click();
  });
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ("Url", dlg.GetSourceFrom());

  // The first run left the dialog confirmed. Clearing that keeps its result from passing for the
  // answer of the second run.
  dlg.Confirmed = false;
  WhenModal([&](QWidget* modal) { modal->close(); });
  EXPECT_FALSE(dlg.Execute());
  FlushDeferredDeletes();
}

TEST(SelectSourceFileTypeDlg, AUrlAnswerGivesTheWizardItsUrlPage) {
  TWizardEnvironment env;
  QStringList journal;
  RecordPages(env, {"TSetTableDlg", "TOutputDlg"}, &journal);
  TConvertSession session(env.Factory(), std::make_unique<TConvertTypeOptions>("TxtToTable"));
  TSelectSourceFileTypeDlg dlg;
  dlg.LoadFromSession(session);
  // The id in the button group is the same index, 1 for "Url". No dialog is run here; the choice
  // is set directly and then saved.
  dlg.SourceFromButtons->button(1)->setChecked(true);
  dlg.SaveToSession();
  EXPECT_EQ("Url", session.TypeOptions().SourceStoreType);
  // The wizard takes ownership of its options, so it gets a fresh object and the session keeps its
  // own. The dialog's answer is copied in before the move, since the first page depends on it.
  auto options = std::make_unique<TConvertTypeOptions>("TxtToTable");
  options->SourceStoreType = dlg.GetSourceFrom().toStdString();
  auto wizard = TConvertWizardFactory::NewWizard(std::move(options));
  EXPECT_EQ("Open Url", wizard->Page(0)->windowTitle());
}

}  // namespace
