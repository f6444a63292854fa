// The summary page: its defaults, the stored values it shows and saves over
// the whole range a session holds, the row-count field, the log-file check
// and the preview under the destination names.
#include <QComboBox>
#include <QDate>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UDestOptions.h"
#include "UDestSetOptions.h"
#include "UFileNameEdit.h"
#include "ULogFileUtils.h"
#include "UPreviewSummaryDlg.h"
#include "UScriptedInteraction.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "USysUtils.h"
#include "UTxtSourceOptions.h"
#include "WizardTestSupport.h"

namespace {

// Runs the real summary page inside a text-to-table wizard whose other pages are recording ones.
// The summary is page 2; page 3 follows it, and its Shown flag tells whether Next got through or
// was held back.
class SummaryDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The recording pages are registered before the wizard is made, so that it can find them under
    // these names.
    RecordPages(Env, {"TOpenTxtDlg", "TSetTableDlg", "TOutputDlg"}, &Journal);
    Wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
    // The cast gives null if another page sits at index 2. The assertion then fails SetUp, and the
    // test body, which uses Page unchecked, is not run.
    Page = dynamic_cast<TPreviewSummaryDlg*>(Wizard->Page(2));
    ASSERT_NE(nullptr, Page);
  }
  TConvertSession& Session() { return Wizard->Session(); }
  // A cast to a reference throws std::bad_cast if the session's source is not a text source, so a
  // wrong wizard type shows up at once.
  TTxtSourceOptions& Source() { return dynamic_cast<TTxtSourceOptions&>(Session().SourceSet().CurrentSource()); }
  TDestOptions& Dest() { return Session().DestSet().CurrentDest(); }
  void Enter(bool sessionLoaded) { Page->ShowPage(false, sessionLoaded); }
  void Next() { Page->NextButton()->click(); }

  TWizardEnvironment Env;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  // Declared after Env and Scope, so the wizard is destroyed while both still exist. Page points
  // into it and is not deleted here.
  std::unique_ptr<TConvertWizard> Wizard;
  TPreviewSummaryDlg* Page = nullptr;
};

TEST_F(SummaryDlgTest, AFreshRunShowsTheDefaults) {
  Source().SetSourceFile("/data/orders.csv");
  Enter(false);
  EXPECT_EQ("All", Page->cbbConvertRows->currentText());
  // isVisible() is false for any child of a window that is not on screen. isHidden() here and
  // isVisibleTo(Page) in other tests ask about the field's own state instead.
  EXPECT_TRUE(Page->edtConvertRows->isHidden());
  EXPECT_EQ(0, Page->edtSkipRows->value());
  EXPECT_EQ(0, Page->edtErrorsToAllow->value());
  EXPECT_EQ(QString::fromStdString(GetAppDataDir()) + QDate::currentDate().toString("yyyyMMdd") + ".log",
            Page->edtLogFile->FileName());
  EXPECT_TRUE(Page->memSummary->toPlainText().startsWith("From : /data/orders.csv\nTo : "));
}

TEST_F(SummaryDlgTest, StoredValuesShowAndSaveWhole) {
  struct TCase {
    std::string Type;
    int64_t Rows, Skip, Errors;
    int64_t SavedRows;
  };
  // The type is matched without case, and "All" saves a row count of 0 even when 70 was stored.
  // The last case takes the limits of a 32-bit int, which must pass through the fields without
  // being cut; a negative error count is kept too.
  for (const TCase& c : {TCase{"Part", 5000, 12, 50, 5000}, TCase{"All", 70, 0, -1, 0}, TCase{"part", 40, 1, 0, 40},
                         TCase{"Part", 2147483647, 2147483647, -2147483647 - 1, 2147483647}}) {
    SCOPED_TRACE(c.Type + " " + std::to_string(c.Rows));
    Session().RowsSelect().LoadRowsType = c.Type;
    Session().RowsSelect().LoadRows = c.Rows;
    Session().RowsSelect().SkipRows = c.Skip;
    Session().Misc().ErrorsToAllow = c.Errors;
    Session().Misc().LogFile = "/tmp/run.log";
    Enter(true);
    const bool part = SameText(c.Type, "Part");
    EXPECT_EQ(part ? "Part" : "All", Page->cbbConvertRows->currentText());
    EXPECT_EQ(part, Page->edtConvertRows->isVisibleTo(Page));
    EXPECT_EQ(c.Errors, Page->edtErrorsToAllow->value());
    // Overwrites the count after the page has read it, so the value found after Next must have
    // been written by the page: 5000 for the first case, 0 for "All", never -7.
    Session().RowsSelect().LoadRows = -7;
    Next();
    EXPECT_EQ(c.SavedRows, Session().RowsSelect().LoadRows);
    EXPECT_EQ(c.Skip, Session().RowsSelect().SkipRows);
    EXPECT_EQ(c.Errors, Session().Misc().ErrorsToAllow);
    EXPECT_EQ("/tmp/run.log", Session().Misc().LogFile);
  }
}

TEST_F(SummaryDlgTest, PartShowsTheRowCountAndAllSavesNone) {
  Enter(false);
  Page->cbbConvertRows->setCurrentText("Part");
  EXPECT_TRUE(Page->edtConvertRows->isVisibleTo(Page));
  Page->edtConvertRows->setValue(30);
  // The 30 stays behind in a field that is now hidden. Saving must go by the chosen type and not
  // by the field, hence the 0 below.
  Page->cbbConvertRows->setCurrentText("All");
  EXPECT_FALSE(Page->edtConvertRows->isVisibleTo(Page));
  Next();
  EXPECT_EQ("All", Session().RowsSelect().LoadRowsType);
  EXPECT_EQ(0, Session().RowsSelect().LoadRows);
}

TEST_F(SummaryDlgTest, TheLogFileMustNotBeTheSourceFile) {
  Source().SetSourceFile("/data/Orders.csv");
  Enter(false);
  Page->edtLogFile->SetFileName("/data/Orders.csv");
  Next();
  EXPECT_EQ(QStringList({"Log file can not same as source data file."}), Dialogs.Texts());
  EXPECT_FALSE(Wizard->Page(3)->Shown);
  // Differs from the source in the case of one letter, which makes it another file on Linux. The
  // test creates neither path, so names must be comparable without a file behind them.
  Page->edtLogFile->SetFileName("/data/orders.csv");
  Next();
  EXPECT_TRUE(Wizard->Page(3)->Shown);
  EXPECT_EQ("/data/orders.csv", Session().Misc().LogFile);
}

TEST_F(SummaryDlgTest, TheSourceFileIsRecognisedHoweverItsPathIsWritten) {
  TTempDir dir;
  const std::string source = dir.File("orders.csv");
  // The file has to exist for the link to lead to it. The stream is a temporary, so the content is
  // written and closed by the end of this statement.
  std::ofstream(source) << "id\n1\n";
  const std::string link = dir.File("link.csv");
  std::filesystem::create_symlink(source, link);
  Source().SetSourceFile(source);
  Enter(false);
  // The folder sub is never created, so the second name can be matched by shortening its text
  // alone, whereas the link has to be followed on disk. A comparison that did just one of the two
  // would miss a name.
  const std::string names[] = {dir.Path() + "/./orders.csv", dir.Path() + "/sub/../orders.csv", link};
  for (const std::string& name : names) {
    Page->edtLogFile->SetFileName(QString::fromStdString(name));
    Next();
  }
  EXPECT_EQ(QStringList(3, "Log file can not same as source data file."), Dialogs.Texts());
  EXPECT_FALSE(Wizard->Page(3)->Shown);
}

TEST_F(SummaryDlgTest, UnselectedColumnsAreHiddenAndSelectedOnesCarryDestinationNames) {
  TSourceOptions& source = Source();
  for (int i = 0; i < 12; ++i) source.ColumnNames.Add("c" + std::to_string(i));
  source.SampleRows = {TSampleRow(12, "v"), TSampleRow(12, "w")};
  source.ClearColumns();
  source.AddSelectedColumn(2, "c2");
  source.AddSelectedColumn(5, "c5");
  source.AddSelectedColumn(9, "c9");
  // These names belong to the selected columns in order, not to the source columns by position. c5
  // is the second selected, so it gets "five", shown in grid column 6 because column 0 holds the
  // row numbers.
  Dest().DestFieldNames.SetDelimitedText("two|five|nine", '|');
  Enter(false);
  TStringGrid* grid = Page->grdPreview;
  // Twelve columns and the row numbers make 13; the titles and two sample rows make 3.
  ASSERT_EQ(13, grid->ColCount());
  EXPECT_EQ(3, grid->RowCount());
  int hidden = 0;
  for (int c = 1; c <= 12; ++c) hidden += grid->ColWidths(c) == 0 ? 1 : 0;
  EXPECT_EQ(9, hidden);
  EXPECT_EQ("two", grid->Cells(3, 0));
  EXPECT_EQ("five", grid->Cells(6, 0));
  EXPECT_EQ("nine", grid->Cells(10, 0));
  EXPECT_EQ("w", grid->Cells(6, 2));
  // The sample holds "w" here too, but the cells of an unselected column are left empty as well as
  // hidden.
  EXPECT_EQ("", grid->Cells(1, 2));
  EXPECT_EQ("2", grid->Cells(0, 2));
  // All selected again: every column shows.
  source.SelectAllColumns();
  // Emptied first, as Add() appends: with the old three names still there, "d11" would not be the
  // twelfth.
  Dest().DestFieldNames.Clear();
  for (int i = 0; i < 12; ++i) Dest().DestFieldNames.Add("d" + std::to_string(i));
  Enter(false);
  for (int c = 1; c <= 12; ++c) EXPECT_GT(grid->ColWidths(c), 0);
  EXPECT_EQ("d11", grid->Cells(12, 0));
}

TEST_F(SummaryDlgTest, AWideValueWidensItsColumnUntilTheNextAdjustment) {
  TSourceOptions& source = Source();
  source.ColumnNames.Add("note");
  source.SelectAllColumns();
  // Round brackets are needed: in braces, 120 and 'W' would be taken as two characters.
  const std::string wide(120, 'W');
  source.SampleRows = {{"x"}, {wide}};
  Enter(false);
  EXPECT_GT(Page->grdPreview->ColWidths(1), TPreviewSummaryDlg::MaxColumnWidth);
  // The same two values in the other order. With the wide one last the column ended above
  // MaxColumnWidth; with a short one after it, the column ends exactly at the limit.
  source.SampleRows = {{wide}, {"x"}};
  Enter(false);
  EXPECT_EQ(TPreviewSummaryDlg::MaxColumnWidth, Page->grdPreview->ColWidths(1));
}

}  // namespace
