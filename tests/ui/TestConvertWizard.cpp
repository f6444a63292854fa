// The wizard framework: which wizard a convert type gets, the steps and
// pages, and the page protocol (load on forward entry only, save on Next,
// Back keeps the page, Cancel and the close box end the wizard).
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UFileDownloader.h"
#include "UFileSourceOptions.h"
#include "UPaths.h"
#include "USourceSetOptions.h"
#include "WizardFixtures.h"
#include "U1To1Wizard.h"
#include "UAppSlots.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizardFactory.h"
#include "UNTo1Wizard.h"
#include "UWizardHost.h"
#include "UiTestHelpers.h"
#include "WizardTestSupport.h"
#include "WizardTree.h"

namespace {

// The page classes that are replaced by recording pages. PageName and the failed-save test cast
// pages to TRecordingPage without a check, so the pages they touch have to be recording ones.
const std::vector<std::string> kAllPages = {"TOpenTxtDlg", "TOpenFolderDlg", "TOpenUrlDlg",
                                            "TSetTableDlg", "TPreviewSummaryDlg", "TOutputDlg",
                                            "TOutputAllDlg"};

// Wizards made here write "Load", "Save" and "Close" with the page's name into Journal, which lets
// the tests compare the order of calls as a list of strings.
class ConvertWizardTest : public ::testing::Test {
protected:
  void SetUp() override { RecordPages(Env, kAllPages, &Journal); }
  // Widgets waiting for deletion are destroyed here, while Env and Journal still exist; the
  // fixture's members go only after TearDown.
  void TearDown() override { FlushDeferredDeletes(); }
  // WhenModal, with the timers of earlier loops gone first.
  static void ScheduleModal(std::function<void(QWidget*)> fn) {
    FlushDeferredDeletes();
    WhenModal(std::move(fn));
  }

  std::unique_ptr<TConvertWizard> Wizard(const std::string& convertType, const std::string& store = "") {
    auto options = std::make_unique<TConvertTypeOptions>(convertType);
    options->SourceStoreType = store;
    return TConvertWizardFactory::NewWizard(std::move(options));
  }
  // Finds the button by its object name, at any depth in the page. The result is null for an
  // unknown name, and the callers use it unchecked.
  static QPushButton* Button(TWizardDlg* page, const char* name) {
    return page->findChild<QPushButton*>(name);
  }
  static QString PageName(TWizardDlg* page) { return static_cast<TRecordingPage*>(page)->Name(); }

  TWizardEnvironment Env;
  QStringList Journal;
};

TEST_F(ConvertWizardTest, EachConvertTypeGetsItsWizardStepsAndPages) {
  struct TCase {
    std::string ConvertType, Store;
    QStringList Steps;
    QStringList Pages;
  };
  // A "Url" store puts one step in front, and the text page that was "Open Source" becomes "Config
  // Source". A set of files also starts with a page of its own and ends with TOutputAllDlg in
  // place of TOutputDlg.
  const TCase cases[] = {
      {"TxtToTable", "", {"Open Source", "Set Target", "Summary", "Convert Data"},
       {"TOpenTxtDlg", "TSetTableDlg", "TPreviewSummaryDlg", "TOutputDlg"}},
      {"TxtToTable", "Url", {"Open Url", "Config Source", "Set Target", "Summary", "Convert Data"},
       {"TOpenUrlDlg", "TOpenTxtDlg", "TSetTableDlg", "TPreviewSummaryDlg", "TOutputDlg"}},
      {"TxtSetToTable", "", {"Open Source Set", "Config Source", "Set Target", "Summary", "Convert Data"},
       {"TOpenFolderDlg", "TOpenTxtDlg", "TSetTableDlg", "TPreviewSummaryDlg", "TOutputAllDlg"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ConvertType + "/" + c.Store);
    auto wizard = Wizard(c.ConvertType, c.Store);
    EXPECT_EQ(c.Steps, wizard->StepNames());
    QStringList pages;
    for (size_t i = 0; i < wizard->Pages().size(); ++i) {
      TWizardDlg* page = wizard->Page(static_cast<int>(i));
      pages << PageName(page);
      // Each page has its own copy of the step list with its own position marked, so list and
      // index are checked page by page.
      EXPECT_EQ(c.Steps, page->WizardTree->Items());
      EXPECT_EQ(static_cast<int>(i), page->WizardTree->ItemIndex());
      EXPECT_EQ(c.Steps[static_cast<int>(i)], page->windowTitle());
      EXPECT_EQ(&wizard->Session(), page->Session);
      // The one-file wizard hides its first page's Back button (the folder
      // page has none of its own).
      EXPECT_EQ(i == 0 && c.ConvertType == "TxtToTable", Button(page, "btnBack")->isHidden());
    }
    EXPECT_EQ(c.Pages, pages);
    // The slot points into the session of the living wizard. The check after the loop shows that
    // it is cleared when the wizard is destroyed, so no dangling pointer stays behind.
    EXPECT_EQ(&wizard->Session().TypeOptions(), AppSlots().CurrentTypeOptions);
  }
  EXPECT_EQ(nullptr, AppSlots().CurrentTypeOptions);
}

TEST_F(ConvertWizardTest, ATypeOfNoWizardShapeIsRefused) {
  try {
    Wizard("TxtToTableSet");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ("NewWizard Error", e.what());
  }
  // The product has no set-target-set page: an N-to-N wizard cannot be made.
  EXPECT_ANY_THROW(Wizard("TxtSetToTableSet"));
}

TEST_F(ConvertWizardTest, ForwardEntryLoadsBackKeepsAndNextSaves) {
  auto wizard = Wizard("TxtToTable");
  TWizardHost& host = wizard->Host();
  QStringList current;
  // Clicks Next, Back, Next and Cancel. Titles are collected on the way because the host's current
  // page can be observed only while the loop runs.
  ScheduleModal([&](QWidget*) {
    Button(wizard->Page(0), "btnNext")->click();
    current << host.Current()->windowTitle();
    Button(wizard->Page(1), "btnBack")->click();
    current << host.Current()->windowTitle();
    EXPECT_TRUE(wizard->Page(0)->IsBack);
    EXPECT_TRUE(wizard->Page(0)->WentBack);
    Button(wizard->Page(0), "btnNext")->click();
    current << host.Current()->windowTitle();
    EXPECT_FALSE(wizard->Page(1)->WentBack);
    Button(wizard->Page(1), "btnCancel")->click();
  });
  wizard->Start();
  EXPECT_EQ(QStringList({"Set Target", "Open Source", "Set Target"}), current);
  // Back adds neither a Load nor a Save, so the first page keeps its input. The second Next saves
  // that page again and loads the target page again. Cancel closes the current page first and then
  // the others in wizard order, including the two that were never entered.
  EXPECT_EQ(QStringList({"Load TOpenTxtDlg", "Save TOpenTxtDlg", "Load TSetTableDlg", "Save TOpenTxtDlg",
                         "Load TSetTableDlg", "Close TSetTableDlg", "Close TOpenTxtDlg",
                         "Close TPreviewSummaryDlg", "Close TOutputDlg"}),
            Journal);
  EXPECT_TRUE(host.Ended());
  EXPECT_FALSE(host.isVisible());
}

TEST_F(ConvertWizardTest, CancelEndsTheWizardFromEveryPage) {
  // Page reached, whether Back was used first; Cancel must end the run.
  struct TCase {
    int Page;
    bool ViaBack;
  };
  for (const TCase c : {TCase{0, false}, TCase{2, false}, TCase{0, true}, TCase{1, true}}) {
    SCOPED_TRACE(std::to_string(c.Page) + (c.ViaBack ? " via Back" : ""));
    auto wizard = Wizard("TxtToTable");
    ScheduleModal([&](QWidget*) {
      // To arrive by Back, the test goes one page further first: for page 1 it clicks Next on
      // pages 0 and 1, then Back on page 2.
      const int forward = c.ViaBack ? c.Page + 1 : c.Page;
      for (int i = 0; i < forward; ++i) Button(wizard->Page(i), "btnNext")->click();
      if (c.ViaBack) Button(wizard->Page(forward), "btnBack")->click();
      EXPECT_EQ(wizard->Page(c.Page), wizard->Host().Current());
      Button(wizard->Page(c.Page), "btnCancel")->click();
    });
    wizard->Start();
    EXPECT_TRUE(wizard->Host().Ended());
    // Pages that were never reached must be closed too, not just the current one and those before
    // it.
    for (const auto& page : wizard->Pages()) EXPECT_TRUE(page->Closed());
  }
}

TEST_F(ConvertWizardTest, TheCloseBoxAndEscEndTheWizard) {
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "close box");
    auto wizard = Wizard("TxtSetToTable");
    ScheduleModal([&](QWidget* modal) {
      Button(wizard->Page(0), "btnNext")->click();
      Button(wizard->Page(1), "btnNext")->click();
      // The dialog is known here only as a QWidget, so its reject slot, which Esc triggers in a
      // QDialog, is called by name.
      if (esc)
        QMetaObject::invokeMethod(modal, "reject");
      else
        modal->close();
    });
    wizard->Start();
    EXPECT_TRUE(wizard->Host().Ended());
    EXPECT_TRUE(Journal.contains("Close TOpenFolderDlg"));
    // Without this, the entry from the first turn would satisfy the check in the second.
    Journal.clear();
  }
}

TEST_F(ConvertWizardTest, AFailedSaveKeepsThePageAndResetsTheCursor) {
  auto wizard = Wizard("TxtToTable");
  static_cast<TRecordingPage*>(wizard->Page(0))->FailSave = true;
  ScheduleModal([&](QWidget*) {
    // Stands for a page that set the wait cursor and then failed to save. A null override cursor
    // afterwards means that none is left on the stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Button(wizard->Page(0), "btnNext")->click();
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    EXPECT_EQ(wizard->Page(0), wizard->Host().Current());
    EXPECT_FALSE(wizard->Page(1)->Shown);
    // The failed save leaves the wizard running, so it has to be cancelled for Start to return.
    Button(wizard->Page(0), "btnCancel")->click();
  });
  wizard->Start();
  EXPECT_FALSE(Journal.contains("Load TSetTableDlg"));
}

TEST_F(ConvertWizardTest, ASavedUrlSessionStartsWithTheUrlPageAndLoadsStoredValues) {
  TTempDir dir;
  WriteFixture(dir, "orders.csv", kCommaCsv);
  TTestHttpServer server(dir.Path());
  BypassProxiesForLoopback();
  // Has to be set before the session is loaded, as loading is what calls for the download.
  AppHooks().DownloadSource = DownloadSourceFile;
  const std::string file = dir.File("orders.ldr");
  {
    auto options = std::make_unique<TConvertTypeOptions>("TxtToTable");
    options->SourceStoreType = "Url";
    auto wizard = TConvertWizardFactory::NewWizard(std::move(options));
    auto& source = dynamic_cast<TFileSourceOptions&>(wizard->Session().SourceSet().CurrentSource());
    // The served file and the local copy have different names, so orders.txt cannot be mistaken
    // for the fixture orders.csv in the same folder. The first wizard is destroyed at the end of
    // this block, before the saved session is opened in a new one.
    source.SourceUrl = server.Url("/file/orders.csv");
    source.SetSourceFile(dir.File("orders.txt"));
    wizard->Session().SaveModels(file);
  }
  QString first;
  bool loaded = false;
  // The wizard is made inside RunWizardWithSession, so its host can be reached only through the
  // modal widget, and what the test needs is copied out before closing.
  ScheduleModal([&](QWidget* modal) {
    auto* host = qobject_cast<TWizardHost*>(modal);
    ASSERT_NE(nullptr, host);
    first = host->Current()->windowTitle();
    loaded = host->Current()->SessionLoaded;
    modal->close();
  });
  TConvertWizardFactory::RunWizardWithSession(file, "TxtToTable", nullptr);
  EXPECT_EQ("Open Url", first);
  EXPECT_TRUE(loaded);
  // Loading the session fetched the file.
  EXPECT_TRUE(FileExists(dir.File("orders.txt")));
}

}  // namespace
