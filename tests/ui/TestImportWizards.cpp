// Whole wizard runs up to the Summary page, in the one modal window:
// "Import From File" with each kind of fixture file, "Import From Folder"
// with a fixture folder, and a file downloaded from the local HTTP server.
// The set-target page stands in as a page that selects every source column
// and names the destination columns after them.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UDestOptions.h"
#include "UDestSetOptions.h"
#include "UDirectoryEdit.h"
#include "UFileNameEdit.h"
#include "UOpenFolderDlg.h"
#include "UOpenTxtDlg.h"
#include "UOpenUrlDlg.h"
#include "UPreviewSummaryDlg.h"
#include "UScriptedInteraction.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UTxtSourceOptions.h"
#include "UWizardHost.h"
#include "UiTestHelpers.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

// Fills the session the way a real target page would, on top of the recording it inherits, so the
// summary page after it has columns and destination names to work with.
class TTargetStandIn : public TRecordingPage {
public:
  using TRecordingPage::TRecordingPage;
  // Relies on the source page having stored its columns first. With ColumnNames of id and name,
  // DestFieldNames becomes id and name too, so both sides pair up by position.
  void SaveToSession() override {
    TRecordingPage::SaveToSession();
    TSourceOptions& source = Session->SourceSet().CurrentSource();
    source.SelectAllColumns();
    Session->DestSet().CurrentDest().DestFieldNames = source.ColumnNames;
  }
};

// Members are destroyed in reverse order, so Scope lets go of Dialogs before Dialogs dies. Pages
// hold a pointer to Journal; each wizard is a local of its test body and is gone before the
// fixture's members are.
class ImportWizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    RecordPages(Env, {"TOutputDlg", "TOutputAllDlg"}, &Journal);
    Env.Replace("TSetTableDlg",
                [this](const TWizardPageRequest&) { return std::make_unique<TTargetStandIn>("Target", &Journal); });
  }
  void TearDown() override { FlushDeferredDeletes(); }

  // Runs the wizard; steps runs inside its modal loop and must end it.
  void Run(TConvertWizard& wizard, const std::function<void()>& steps) {
    // One test may run several wizards in turn, so deletions queued by the previous one are
    // carried out before the next modal window opens.
    FlushDeferredDeletes();
    bool ran = false;
    // Registered before Start, because Start does not return until the modal loop has ended.
    WhenModal([&](QWidget*) {
      ran = true;
      steps();
      // An ASSERT in steps returns only from that lambda. Closing the host here ends the modal
      // loop after such an early exit, so a failed check does not hang the run.
      if (!wizard.Host().Ended()) wizard.Host().close();
    });
    wizard.Start();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(wizard.Host().Ended());
  }
  // Type and store decide the page chain and so the page indexes: the summary is page 2 for a
  // plain TxtToTable, but page 3 for TxtSetToTable or the Url store, which have one more page in
  // front.
  static std::unique_ptr<TConvertWizard> NewWizard(const std::string& type, const std::string& store = "") {
    auto options = std::make_unique<TConvertTypeOptions>(type);
    options->SourceStoreType = store;
    return TConvertWizardFactory::NewWizard(std::move(options));
  }
  // Column 0 is left out, so a grid with ColCount 3 yields two cells. Row 0 holds the column
  // names.
  static QStringList Row(TStringGrid* grid, int row) {
    QStringList cells;
    for (int c = 1; c < grid->ColCount(); ++c) cells << grid->Cells(c, row);
    return cells;
  }

  TWizardEnvironment Env;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
};

TEST_F(ImportWizardTest, ImportFromFileReachesTheSummaryWithWhatWasDetected) {
  // Rows counts data rows without the header, and a Quote of 0 means that no quote character is
  // expected.
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool MultiLine;
    char Delimiter, Quote;
    QStringList Header, LastRow;
    int Rows;
  };
  // The price 0,99 holds a comma, so a wrong delimiter guess would split it. The bytes C3 BC are
  // UTF-8 for a u with umlaut and show that the UTF-16 text was decoded.
  const TCase cases[] = {
      {"comma.csv", kCommaCsv, false, ',', 0, {"id", "name"}, {"1", "Ann"}, 1},
      {"semicolon.csv", kSemicolonCsv, false, ';', 0, {"id", "price", "name"}, {"3", "0,99", "Cy"}, 3},
      {"tab.txt", kTabCsv, false, '\t', 0, {"id", "name", "count"}, {"8", "Bob", "4"}, 2},
      {"multi.csv", kMultiLineCsv, true, ',', '"', {"id", "note"}, {"2", "one"}, 2},
      {"utf16.txt", Utf16LeWithBom(kUtf16Text), false, ',', 0, {"id", "name"},
       {"2", QString::fromUtf8("J\xC3\xBCrg")}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The journal outlives each wizard; without this, the check by position at the end of the loop
    // would read the first case's entries.
    Journal.clear();
    auto wizard = NewWizard("TxtToTable");
    auto* open = dynamic_cast<TOpenTxtDlg*>(wizard->Page(0));
    auto* summary = dynamic_cast<TPreviewSummaryDlg*>(wizard->Page(2));
    const std::string file = WriteFixture(Dir, c.Name, c.Bytes);
    Run(*wizard, [&] {
      open->edtDataFile->SetFileName(QString::fromStdString(file));
      if (c.MultiLine) open->chkMultiLine->setChecked(true);
      open->NextButton()->click();
      wizard->Page(1)->NextButton()->click();
      ASSERT_EQ(summary, wizard->Host().Current());
      EXPECT_EQ("Summary", wizard->Host().windowTitle());
      EXPECT_TRUE(summary->memSummary->toPlainText().startsWith("From : " + QString::fromStdString(file)));
      EXPECT_EQ(c.Header, Row(summary->grdPreview, 0));
      // The header takes one grid row: three data rows give a RowCount of 4, with the last one at
      // row 3.
      EXPECT_EQ(c.Rows + 1, summary->grdPreview->RowCount());
      EXPECT_EQ(c.LastRow, Row(summary->grdPreview, c.Rows));
      summary->CancelButton()->click();
    });
    // The session outlives the modal loop and keeps its options after Cancel. This cast throws if
    // the source is of another type.
    auto& source = dynamic_cast<TTxtSourceOptions&>(wizard->Session().SourceSet().CurrentSource());
    EXPECT_EQ(c.Delimiter, source.GetDelimiter());
    EXPECT_EQ(c.Quote, source.GetQuote());
    EXPECT_TRUE(source.CompareColumnsByName());
    EXPECT_EQ(c.MultiLine, source.GetMultiLine());
    EXPECT_EQ(c.Header.size(), source.GetColumnCount());
    // Entry 0 is the page's load and is skipped; entries 1 and 2 must be the save and then the
    // close.
    EXPECT_EQ(QStringList({"Save Target", "Close Target"}), Journal.filter("Target").mid(1, 2));
  }
}

TEST_F(ImportWizardTest, BackKeepsAPageAndNextReloadsTheNext) {
  auto wizard = NewWizard("TxtToTable");
  auto* open = dynamic_cast<TOpenTxtDlg*>(wizard->Page(0));
  auto* summary = dynamic_cast<TPreviewSummaryDlg*>(wizard->Page(2));
  const std::string file = WriteFixture(Dir, "comma.csv", kCommaCsv);
  Run(*wizard, [&] {
    open->edtDataFile->SetFileName(QString::fromStdString(file));
    open->NextButton()->click();
    wizard->Page(1)->NextButton()->click();
    summary->edtSkipRows->setValue(4);
    summary->BackButton()->click();
    wizard->Page(1)->BackButton()->click();
    ASSERT_EQ(open, wizard->Host().Current());
    // Back did not reload the page: the file and the guesses are as left.
    EXPECT_EQ(QString::fromStdString(file), open->edtDataFile->FileName());
    EXPECT_EQ(",", open->cbbDelimiter->currentText());
    // Without a header the file's first line counts as data, so id and name move from grid row 0
    // to row 1.
    open->chkHeader->setChecked(false);
    open->NextButton()->click();
    wizard->Page(1)->NextButton()->click();
    // The summary was loaded again and shows the new setting; its own
    // controls keep what the user set.
    EXPECT_EQ(QStringList({"id", "name"}), Row(summary->grdPreview, 1));
    EXPECT_EQ(4, summary->edtSkipRows->value());
    wizard->Page(1)->CancelButton()->click();
  });
  // Going back through the page adds neither a load nor a save; only the two passes forward do.
  EXPECT_EQ(QStringList({"Load Target", "Save Target", "Load Target", "Save Target"}),
            Journal.filter(QRegularExpression("^(Load|Save) Target")));
  EXPECT_FALSE(dynamic_cast<TTxtSourceOptions&>(wizard->Session().SourceSet().CurrentSource()).CompareColumnsByName());
}

TEST_F(ImportWizardTest, ImportFromFolderConfiguresItsFirstFile) {
  const std::string data = Dir.File("data");
  mkdir(data.c_str(), 0700);
  WriteFixture(Dir, "data/jan.csv", kSemicolonCsv);
  // Written second but first by name, so this is the file the config page must pick. The *.csv
  // filter leaves notes.txt out.
  WriteFixture(Dir, "data/feb.csv", "id;price;name\r\n9;1,00;Di\r\n");
  WriteFixture(Dir, "data/notes.txt", "not data");
  auto wizard = NewWizard("TxtSetToTable");
  auto* folder = dynamic_cast<TOpenFolderDlg*>(wizard->Page(0));
  auto* config = dynamic_cast<TOpenTxtDlg*>(wizard->Page(1));
  auto* summary = dynamic_cast<TPreviewSummaryDlg*>(wizard->Page(3));
  // A failed cast gives null, which the steps below would dereference.
  ASSERT_TRUE(folder && config && summary);
  Run(*wizard, [&] {
    folder->edtDataFolder->SetDirectory(QString::fromStdString(data));
    folder->cbbFilter->setCurrentText("*.csv");
    folder->chkFileNameAsColumn->setChecked(true);
    folder->NextButton()->click();
    ASSERT_EQ(config, wizard->Host().Current());
    EXPECT_EQ("Config Source", wizard->Host().windowTitle());
    EXPECT_TRUE(config->edtDataFile->Edit()->isReadOnly());
    EXPECT_EQ(QString::fromStdString(data + "/feb.csv"), config->edtDataFile->FileName());
    EXPECT_EQ(";", config->cbbDelimiter->currentText());
    // The file name column the import adds shows in the preview.
    EXPECT_EQ(QStringList({"id", "price", "name", "FileName"}), Row(config->grdSheet, 0));
    // The added column comes after the three from the file, hence index 4, and holds the bare name
    // without the folder.
    EXPECT_EQ("feb.csv", config->grdSheet->Cells(4, 1));
    config->NextButton()->click();
    wizard->Page(2)->NextButton()->click();
    ASSERT_EQ(summary, wizard->Host().Current());
    EXPECT_TRUE(summary->memSummary->toPlainText().startsWith("From : " + QString::fromStdString(data)));
    summary->CancelButton()->click();
  });
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join("; ").toStdString();
}

TEST_F(ImportWizardTest, AUrlSourceIsDownloadedThenConfigured) {
  // The download is saved as orders.txt in the same folder, so its name tells it apart from the
  // served orders.csv.
  WriteFixture(Dir, "orders.csv", kTabCsv);
  TTestHttpServer server(Dir.Path());
  // Needed before the first request, or a proxy set on the machine could receive the call to the
  // local server.
  BypassProxiesForLoopback();
  auto wizard = NewWizard("TxtToTable", "Url");
  auto* url = dynamic_cast<TOpenUrlDlg*>(wizard->Page(0));
  auto* config = dynamic_cast<TOpenTxtDlg*>(wizard->Page(1));
  auto* summary = dynamic_cast<TPreviewSummaryDlg*>(wizard->Page(3));
  ASSERT_TRUE(url && config && summary);
  const std::string target = Dir.File("orders.txt");
  Run(*wizard, [&] {
    EXPECT_TRUE(url->BackButton()->isHidden());
    url->edtUrl->setText(QString::fromStdString(server.Url("/file/orders.csv")));
    url->edtSaveToFileName->SetFileName(QString::fromStdString(target));
    url->btnSaveFile->click();
    url->NextButton()->click();
    ASSERT_EQ(config, wizard->Host().Current());
    EXPECT_TRUE(config->edtDataFile->Edit()->isReadOnly());
    EXPECT_EQ(QString::fromStdString(target), config->edtDataFile->FileName());
    EXPECT_EQ("TAB", config->cbbDelimiter->currentText());
    config->NextButton()->click();
    wizard->Page(2)->NextButton()->click();
    ASSERT_EQ(summary, wizard->Host().Current());
    EXPECT_EQ(QStringList({"8", "Bob", "4"}), Row(summary->grdPreview, 2));
    // The summary names the address, not the local copy that was configured.
    EXPECT_TRUE(summary->memSummary->toPlainText().startsWith("From : " + QString::fromStdString(
                                                                             server.Url("/file/orders.csv"))));
    summary->CancelButton()->click();
  });
}

}  // namespace
