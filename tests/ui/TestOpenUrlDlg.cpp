// The open-URL page: the default file name, the checks before a download
// and on Next, a download from the local HTTP server, and a stopped one.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UFileDownloader.h"
#include "UFileNameEdit.h"
#include "UFileSourceOptions.h"
#include "ULogFileUtils.h"
#include "UOpenUrlDlg.h"
#include "UPaths.h"
#include "UScriptedInteraction.h"
#include "USourceSetOptions.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

// Tests the page that downloads a source file, using a small HTTP server on this machine. A click
// on Save File returns when the download has ended, so its result can be checked on the next line;
// the two slow tests act during the click through a timer. Next accepts a file only if this page
// downloaded it completely and neither the URL nor the file name has changed since. Refused steps
// are recognised by the dialog texts and by page 1 not being shown.
class OpenUrlDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    RecordPages(Env, {"TOpenTxtDlg", "TSetTableDlg", "TOutputDlg"}, &Journal);
    auto options = std::make_unique<TConvertTypeOptions>("TxtToTable");
    // Must be set before the options are handed over, because the wizard picks its pages from
    // them. With this store type the URL page comes first.
    options->SourceStoreType = "Url";
    Wizard = TConvertWizardFactory::NewWizard(std::move(options));
    Page = dynamic_cast<TOpenUrlDlg*>(Wizard->Page(0));
    ASSERT_NE(nullptr, Page);
    Page->Started = true;
    Page->LoadFromSession();
    // The downloads go to an address on this machine, so a proxy configured for the user must not
    // get in between.
    BypassProxiesForLoopback();
  }
  TFileSourceOptions& Source() {
    return dynamic_cast<TFileSourceOptions&>(Wizard->Session().SourceSet().CurrentSource());
  }
  void Next() { Page->NextButton()->click(); }

  TWizardEnvironment Env;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
  std::unique_ptr<TConvertWizard> Wizard;
  TOpenUrlDlg* Page = nullptr;
};

TEST_F(OpenUrlDlgTest, TheFileNameFollowsTheUrl) {
  const QString app = QString::fromStdString(GetAppDataDir() + "downloads/");
  struct TCase {
    QString Url, Name;
  };
  // The name is the last part of the path without the query, and its extension is replaced by that
  // of the source type: orders.csv?x=1 gives orders.txt, and get?id=7 gives get.txt. If the path
  // ends in a slash or there is no URL, the name falls back to a.txt.
  for (const TCase& c : {TCase{"http://127.0.0.1/data/orders.csv?x=1", "orders.txt"},
                         TCase{"http://127.0.0.1/data/", "a.txt"}, TCase{"http://127.0.0.1/get?id=7", "get.txt"},
                         TCase{"", "a.txt"}}) {
    Page->edtUrl->setText(c.Url);
    EXPECT_EQ(app + c.Name, Page->edtSaveToFileName->FileName()) << c.Url.toStdString();
  }
  // A page made for Excel replaces the extension by .xls in the same way. It is used outside a
  // wizard, for its naming alone.
  TOpenUrlDlg excel("Excel");
  EXPECT_EQ(app + "book.xls", excel.DefaultFileName("http://127.0.0.1/book.xlsx"));
  EXPECT_TRUE(Page->BackButton()->isHidden());
}

TEST_F(OpenUrlDlgTest, SaveFileAndNextCheckTheirInput) {
  // Blanks count as no input, for the URL here and for the file name below.
  Page->edtUrl->setText("   ");
  Page->btnSaveFile->click();
  // The URL is valid now, so the refusal must come from the file name, and it comes before any
  // connection is tried.
  Page->edtUrl->setText("http://127.0.0.1:1/x.csv");
  Page->edtSaveToFileName->SetFileName(" ");
  Page->btnSaveFile->click();
  const std::string missing = Dir.File("missing.txt");
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(missing));
  Next();
  // A file that exists but was not downloaded in this page's life.
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(WriteFixture(Dir, "old.txt", kCommaCsv)));
  Next();
  // The order of the texts is the order of the four clicks; a check that let one pass or spoke
  // twice would shift the list.
  EXPECT_EQ(QStringList({"Please enter URL.", "Please enter \"Save To\" filename.",
                         "File " + QString::fromStdString(missing) + " not exists.",
                         "Download not complete, please try again."}),
            Dialogs.Texts());
  EXPECT_FALSE(Wizard->Page(1)->Shown);
}

TEST_F(OpenUrlDlgTest, ACompleteDownloadLetsNextStoreTheUrlAndFile) {
  WriteFixture(Dir, "orders.csv", kSemicolonCsv);
  // Serves the files of the test folder, so the source has to be written there first.
  TTestHttpServer server(Dir.Path());
  const std::string target = Dir.File("saved.txt");
  Page->edtUrl->setText(QString::fromStdString(server.Url("/file/orders.csv")));
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(target));
  Page->btnSaveFile->click();
  EXPECT_TRUE(Page->Downloaded());
  // Compared byte for byte, which also covers the line ends.
  EXPECT_EQ(kSemicolonCsv, ReadWholeFile(target));
  EXPECT_EQ("Download Complete.", Page->lblMessage->text());
  // After the download the two buttons are back in their idle state: Save File usable, Stop not.
  EXPECT_TRUE(Page->btnSaveFile->isEnabled());
  EXPECT_FALSE(Page->btnStopSave->isEnabled());
  Next();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join("; ").toStdString();
  EXPECT_TRUE(Wizard->Page(1)->Shown);
  EXPECT_EQ(server.Url("/file/orders.csv"), Source().SourceUrl);
  EXPECT_EQ(target, Source().GetSourceFile());
}

TEST_F(OpenUrlDlgTest, AnotherUrlOrFileAfterTheDownloadNeedsANewOne) {
  WriteFixture(Dir, "orders.csv", kSemicolonCsv);
  // This file exists, so Next cannot refuse it as missing and has to notice that it is not the one
  // downloaded.
  WriteFixture(Dir, "stale.txt", "an older file");
  TTestHttpServer server(Dir.Path());
  // The assert inside leaves only the lambda, not the test. Starting from a complete download each
  // time keeps the two rounds independent.
  auto download = [&] {
    Page->edtUrl->setText(QString::fromStdString(server.Url("/file/orders.csv")));
    Page->edtSaveToFileName->SetFileName(QString::fromStdString(Dir.File("saved.txt")));
    Page->btnSaveFile->click();
    ASSERT_TRUE(Page->Downloaded());
  };
  download();
  // The first round changes the URL and the file, the second the file alone. Each must be refused,
  // which gives the same text twice.
  Page->edtUrl->setText(QString::fromStdString(server.Url("/file/other.csv")));
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(Dir.File("stale.txt")));
  Next();
  download();
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(Dir.File("stale.txt")));
  Next();
  EXPECT_EQ(QStringList(2, "Download not complete, please try again."), Dialogs.Texts());
  EXPECT_FALSE(Wizard->Page(1)->Shown);
}

TEST_F(OpenUrlDlgTest, AStoppedDownloadIsNotComplete) {
  // 3 KiB at 100 bytes every 100 ms: about three seconds unless stopped.
  WriteFixture(Dir, "slow.csv", std::string(3000, 'x'));
  TTestHttpServer server(Dir.Path());
  // The download keeps the click on Save File busy. Events have to be processed meanwhile, or the
  // timer below would not fire until the download was over.
  AppHooks().ProcessMessages = [] { QApplication::processEvents(); };
  Page->edtUrl->setText(QString::fromStdString(server.Url("/slow/slow.csv")));
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(Dir.File("slow.txt")));
  bool stopEnabled = false;
  // Fires after 300 ms, about a tenth of the three seconds the download needs, so it falls in the
  // middle. The button state is noted here, because Stop is enabled only while a download runs.
  QTimer::singleShot(300, Page, [&] {
    stopEnabled = Page->btnStopSave->isEnabled();
    Page->btnStopSave->click();
  });
  Page->btnSaveFile->click();
  EXPECT_TRUE(stopEnabled);
  EXPECT_FALSE(Page->Downloaded());
  EXPECT_EQ("Download Stopped.", Page->lblMessage->text());
  // The part already received must not remain under the target name, where it could be taken for a
  // whole file.
  EXPECT_FALSE(FileExists(Dir.File("slow.txt")));
  // A file is put there by hand so that Next gets past the check for a missing file and has to
  // refuse because of the stopped download.
  WriteFixture(Dir, "slow.txt", "left over");
  Next();
  EXPECT_EQ(QStringList({"Download not complete, please try again."}), Dialogs.Texts());
}

TEST_F(OpenUrlDlgTest, CancelDuringADownloadStopsIt) {
  WriteFixture(Dir, "slow.csv", std::string(3000, 'x'));
  TTestHttpServer server(Dir.Path());
  AppHooks().ProcessMessages = [] { QApplication::processEvents(); };
  Page->edtUrl->setText(QString::fromStdString(server.Url("/slow/slow.csv")));
  Page->edtSaveToFileName->SetFileName(QString::fromStdString(Dir.File("slow.txt")));
  // Cancel has to do two things here: stop the running download and close the page. Both are
  // checked after the click on Save File has returned.
  QTimer::singleShot(300, Page, [&] { Page->CancelButton()->click(); });
  Page->btnSaveFile->click();
  EXPECT_TRUE(Page->Downloader().Stopped());
  EXPECT_FALSE(Page->Downloaded());
  EXPECT_FALSE(FileExists(Dir.File("slow.txt")));
  EXPECT_TRUE(Page->Closed());
}

TEST_F(OpenUrlDlgTest, AStoredUrlSessionShowsItsUrlAndFile) {
  Source().SourceUrl = "http://127.0.0.1/x/data.csv";
  // Differs from the name the page would derive from this URL, which ends in data.txt. The stored
  // name must not be replaced when the URL is filled in.
  Source().SetSourceFile("/tmp/kept.txt");
  Page->SessionLoaded = true;
  Page->LoadFromSession();
  EXPECT_EQ("http://127.0.0.1/x/data.csv", Page->edtUrl->text());
  EXPECT_EQ("/tmp/kept.txt", Page->edtSaveToFileName->FileName());
}

}  // namespace
