// The open-file page: detection, raw view and record preview follow every
// change; resets on a new file or encoding; stored settings win over
// guesses; the checks of Next; Next stores the settings into the session.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UExceptionStat.h"
#include "UFileNameEdit.h"
#include "UOpenTxtDlg.h"
#include "UScriptedInteraction.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UTxtSourceOptions.h"
#include "UWizardHost.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

// Checks how the text file page turns a file into settings, a raw view and a record preview, and
// how it stores and restores those settings. Open puts a path into the file box; the page reacts
// to that change at once, so the controls can be read on the next line. In the preview grid row 0
// holds titles and column 0 is no data column, so record r, field c is Cells(c, r) and a grid of n
// records has n + 1 rows. The session is changed by Next or SaveToSession, and tests of stored
// settings carry them through a session file into a second wizard. Dialog texts add up over a
// whole test.
class OpenTxtDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    RecordPages(Env, {"TSetTableDlg", "TOutputDlg"}, &Journal);
    Wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
    Page = dynamic_cast<TOpenTxtDlg*>(Wizard->Page(0));
    ASSERT_NE(nullptr, Page);
    // Must be set before loading: a page that is not started locks its file box, as the last test
    // shows, and the other tests need to change the file.
    Page->Started = true;
    Page->LoadFromSession();
  }
  // Gives the session's own source object, not the state of the controls, so after a change on the
  // page it is up to date only once the page has saved. Tests also write to it to prepare stored
  // settings.
  TTxtSourceOptions& Source() {
    return dynamic_cast<TTxtSourceOptions&>(Wizard->Session().SourceSet().CurrentSource());
  }
  void Open(const std::string& path) { Page->edtDataFile->SetFileName(QString::fromStdString(path)); }
  // Starts at column 1 to leave out the column before the data. A file with 120 fields has a
  // ColCount of 121 and gives 120 titles.
  QStringList Titles() const {
    QStringList titles;
    for (int c = 1; c < Page->grdSheet->ColCount(); ++c) titles << Page->grdSheet->Cells(c, 0);
    return titles;
  }

  TWizardEnvironment Env;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  // Refers to Dialogs and so comes after it; reverse destruction ends the scope while the dialogs
  // still exist.
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
  std::unique_ptr<TConvertWizard> Wizard;
  TOpenTxtDlg* Page = nullptr;
};

TEST_F(OpenTxtDlgTest, EachKindOfFileIsRecognisedAndPreviewed) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    QString Delimiter, Quote;
    QStringList Titles;
    int Records;
    QString Cell12;  // column 1, record 2 ("" when there is none)
  };
  // The comma file has a single record, so its grid ends at row 1 and Cells(1, 2) lies below it,
  // which reads as empty text. The tab file has two, and there the same cell is the id 8 of the
  // second record.
  const TCase cases[] = {
      {"comma.csv", kCommaCsv, ",", "", {"id", "name"}, 1, ""},
      {"semicolon.csv", kSemicolonCsv, ";", "", {"id", "price", "name"}, 3, "2"},
      {"tab.txt", kTabCsv, "TAB", "", {"id", "name", "count"}, 2, "8"},
      {"utf16.txt", Utf16LeWithBom(kUtf16Text), ",", "", {"id", "name"}, 2, "2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(WriteFixture(Dir, c.Name, c.Bytes));
    EXPECT_EQ(c.Delimiter, Page->cbbDelimiter->currentText());
    EXPECT_EQ(c.Quote, Page->cbbQuote->currentText());
    EXPECT_TRUE(Page->chkHeader->isChecked());
    // The field count, the titles and the grid are filled separately, so all three are compared
    // with the same case data.
    EXPECT_EQ(c.Titles.size(), Page->edtFieldCount->value());
    EXPECT_EQ(c.Titles, Titles());
    // One row more than the records, for the titles.
    EXPECT_EQ(c.Records + 1, Page->grdSheet->RowCount());
    EXPECT_EQ(c.Cell12, Page->grdSheet->Cells(1, 2));
    EXPECT_TRUE(Page->lblFileSize->text().startsWith("File Size: "));
    EXPECT_FALSE(Page->memFileData->toPlainText().isEmpty());
  }
  // The values as the import reads them: decimal commas kept, UTF-16 decoded.
  Open(WriteFixture(Dir, "semicolon.csv", kSemicolonCsv));
  // With ";" as delimiter the comma is part of the value, so the price must not be split or
  // changed.
  EXPECT_EQ("13,75", Page->grdSheet->Cells(2, 2));
  Open(WriteFixture(Dir, "utf16.txt", Utf16LeWithBom(kUtf16Text)));
  EXPECT_EQ(QString::fromUtf8("J\xC3\xBCrg"), Page->grdSheet->Cells(2, 2));
  // The text box returns its lines joined by a bare line feed, whatever the file uses. The grid
  // cells differ in this: they keep the line break of the file.
  EXPECT_EQ(QString::fromUtf8("id,name\n1,Zo\xC3\xAB\n2,J\xC3\xBCrg"), Page->memFileData->toPlainText());
}

TEST_F(OpenTxtDlgTest, MultiLineRecordsAreDetectedAndPreviewWholeWithoutBlankRows) {
  Open(WriteFixture(Dir, "multi.csv", kMultiLineCsv));
  EXPECT_EQ("\"", Page->cbbQuote->currentText());
  // The quoted line break ticks multi-line records, which enables the count.
  EXPECT_TRUE(Page->chkMultiLine->isChecked());
  // The field count can be edited only while multi-line records are ticked, so the two boxes are
  // checked together throughout this test.
  EXPECT_TRUE(Page->edtFieldCount->isEnabled());
  // Four lines hold two records: two rows, the first with its line break.
  EXPECT_EQ(3, Page->grdSheet->RowCount());
  // The line break inside the value is kept as carriage return and line feed, as in the file.
  EXPECT_EQ("first line\r\nsecond line", Page->grdSheet->Cells(2, 1));
  EXPECT_EQ("one", Page->grdSheet->Cells(2, 2));
  // Unticked by the user, it stays so through later changes.
  Page->chkMultiLine->setChecked(false);
  EXPECT_FALSE(Page->edtFieldCount->isEnabled());
  // Changing the header makes the page rebuild its preview. That must not run the guess again and
  // put back the tick the user took away.
  Page->chkHeader->setChecked(false);
  EXPECT_FALSE(Page->chkMultiLine->isChecked());
  Page->chkMultiLine->setChecked(true);
  EXPECT_TRUE(Page->edtFieldCount->isEnabled());
}

// Whatever the delimiter and the line ends, a quoted value over two lines
// ticks multi-line records, and the preview holds the record whole.
TEST_F(OpenTxtDlgTest, AQuotedLineBreakTicksMultiLineWithAnyDelimiter) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    QString Delimiter;
  };
  // The cases combine three delimiters with the three kinds of line end. Each file has two records
  // of four fields and three physical lines, because the first record contains a break inside its
  // quoted second field.
  const TCase cases[] = {
      {"semicolon-crlf.csv", "1;\"line one\r\nline two\";03.04.2022;12,50\r\n2;plain;04.04.2022;3,00\r\n", ";"},
      {"tab-lf.txt", "1\t\"line one\nline two\"\t03.04.2022\t12.50\n2\tplain\t04.04.2022\t3.00\n", "TAB"},
      {"pipe-cr.txt", "1|\"line one\rline two\"|03.04.2022|12.50\r2|plain|04.04.2022|3.00\r", "|"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(WriteFixture(Dir, c.Name, c.Bytes));
    EXPECT_EQ(c.Delimiter, Page->cbbDelimiter->currentText());
    EXPECT_EQ("\"", Page->cbbQuote->currentText());
    EXPECT_TRUE(Page->chkMultiLine->isChecked());
    EXPECT_EQ(4, Page->edtFieldCount->value());
    // The first line is data here, so the two records fill rows 1 and 2 below the title row.
    // Splitting at the quoted break would give a row more, and the assert keeps the cell checks
    // from running on such a grid.
    ASSERT_EQ(3, Page->grdSheet->RowCount());
    // Only the two ends are compared, since the break between them is different in each case.
    EXPECT_TRUE(Page->grdSheet->Cells(2, 1).startsWith("line one")) << Page->grdSheet->Cells(2, 1).toStdString();
    EXPECT_TRUE(Page->grdSheet->Cells(2, 1).endsWith("line two")) << Page->grdSheet->Cells(2, 1).toStdString();
    EXPECT_EQ("03.04.2022", Page->grdSheet->Cells(3, 1));
    // The second record must start in row 2 with its own id, not with the rest of the first
    // record.
    EXPECT_EQ("2", Page->grdSheet->Cells(1, 2));
  }
  // Next stores multi-line records with the column count.
  Page->NextButton()->click();
  // The page still shows the pipe file, the last one opened, so these values belong to that one.
  EXPECT_TRUE(Source().GetMultiLine());
  EXPECT_EQ(4, Source().GetColumnCount());
}

// A file quoted only where a value needs it shows its quote and multi-line
// records from the lines further on; the preview and the session hold every
// record whole. So does a file with every value quoted whose first line
// break comes late.
TEST_F(OpenTxtDlgTest, AFileQuotedOnlyWhereNeededShowsItsQuoteAndMultiLineRecords) {
  // Both variants must give identical results. They have different file names, so the second pass
  // opens a new file and cannot keep the settings of the first.
  for (const bool everyValueQuoted : {false, true}) {
    SCOPED_TRACE(everyValueQuoted ? "every value quoted" : "quoted where needed");
    Open(WriteFixture(Dir, everyValueQuoted ? "all.csv" : "needed.csv", NotesCsv(everyValueQuoted)));
    EXPECT_EQ(";", Page->cbbDelimiter->currentText());
    EXPECT_EQ("\"", Page->cbbQuote->currentText());
    EXPECT_TRUE(Page->chkHeader->isChecked());
    EXPECT_TRUE(Page->chkMultiLine->isChecked());
    EXPECT_TRUE(Page->edtFieldCount->isEnabled());
    EXPECT_EQ(6, Page->edtFieldCount->value());
    EXPECT_EQ(QStringList({"id", "name", "city", "amount", "day", "note"}), Titles());
    // The title row and ten records. Asserted, because the cells below reach down to row 10.
    ASSERT_EQ(11, Page->grdSheet->RowCount());
    EXPECT_EQ("first line\r\nsecond line", Page->grdSheet->Cells(6, 7));
    // Record 7 takes two lines of the file. Ids 8 and 10 in rows 8 and 10 show that it takes one
    // row of the grid and pushes nothing down.
    EXPECT_EQ("8", Page->grdSheet->Cells(1, 8));
    // The value contains both the delimiter and quotes, so it comes out whole only if the quoting
    // is honoured; otherwise it would break at the semicolon.
    EXPECT_EQ("a; \"b\" c", Page->grdSheet->Cells(6, 9));
    EXPECT_EQ("10", Page->grdSheet->Cells(1, 10));
  }
  // The user's own choice still stays until the file changes.
  Page->chkMultiLine->setChecked(false);
  // Another setting is changed to provoke a refresh. The tick must stay off, and the quote found
  // earlier must not be lost either.
  Page->chkHeader->setChecked(false);
  EXPECT_FALSE(Page->chkMultiLine->isChecked());
  EXPECT_EQ("\"", Page->cbbQuote->currentText());
  Page->chkHeader->setChecked(true);
  // Both boxes are put back before Next, since Next stores the boxes as they stand and the checks
  // below expect multi-line records.
  Page->chkMultiLine->setChecked(true);
  Page->NextButton()->click();
  EXPECT_EQ('"', Source().GetQuote());
  EXPECT_EQ(';', Source().GetDelimiter());
  EXPECT_TRUE(Source().GetMultiLine());
  EXPECT_EQ(6, Source().GetColumnCount());
  // Sample rows and fields count from 0 and leave out the titles, so [8][5] is the value seen in
  // the grid at column 6, row 9.
  EXPECT_EQ("a; \"b\" c", Source().SampleRows[8][5]);
}

TEST_F(OpenTxtDlgTest, AUserSettingStaysUntilTheFileChanges) {
  // The header can be split at "|" into three fields or at "," into two, so the field count tells
  // which delimiter is in use.
  const std::string pipe = WriteFixture(Dir, "pipe.csv", "id|first,name|count\r\n1|2,3|4\r\n");
  Open(pipe);
  Page->cbbDelimiter->setCurrentText("|");
  Page->cbbQuote->setCurrentText("'");
  // The quote was changed after the delimiter. The delimiter must survive that, as a refresh may
  // not guess again over a user's choice.
  EXPECT_EQ("|", Page->cbbDelimiter->currentText());
  EXPECT_EQ(3, Page->edtFieldCount->value());
  EXPECT_EQ(QStringList({"id", "first,name", "count"}), Titles());
  // A new file resets every control and guesses again.
  Page->edtStartRow->setValue(2);
  // Start row, encoding and delimiter are all moved away from their defaults, so the values found
  // after the next Open can only come from the reset.
  Page->cbbEncoding->setCurrentText("UTF-8");
  Page->cbbDelimiter->setCurrentText("#");
  Open(WriteFixture(Dir, "comma.csv", kCommaCsv));
  EXPECT_EQ("Auto Detect", Page->cbbEncoding->currentText());
  EXPECT_EQ(1, Page->edtStartRow->value());
  EXPECT_EQ(",", Page->cbbDelimiter->currentText());
  EXPECT_EQ("", Page->cbbQuote->currentText());
  EXPECT_EQ(2, Page->edtFieldCount->value());
}

TEST_F(OpenTxtDlgTest, TheFirstRowIsChosenAmongTheRawLines) {
  Open(WriteFixture(Dir, "three.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n"));
  // The largest start row is the number of lines in the file, here 3.
  EXPECT_EQ(3, Page->edtStartRow->maximum());
  Page->edtStartRow->setValue(2);
  EXPECT_EQ(QStringList({"1", "Ann"}).size(), Titles().size());
  EXPECT_FALSE(Page->chkHeader->isChecked());
  EXPECT_EQ("2", Page->grdSheet->Cells(1, 2));
}

// The first row may lie below the lines of the raw view: a stored one is
// shown and saved back as it was, and the user may choose any line.
TEST_F(OpenTxtDlgTest, AStartRowBelowTheRawViewIsShownAndKept) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "Sales report, page head " + std::to_string(i) + "\r\n";
  text += "id;name\r\n1;Ann\r\n2;Bob\r\n";
  const std::string data = WriteFixture(Dir, "titled.csv", text);
  // The settings are written to the session directly, so the first page has no part in what is
  // saved.
  Source().SetSourceFile(data);
  Source().SetStartRow(13);
  Source().SetDelimiter(';');
  Source().SetQuote('"');
  Source().SetHeader(true);
  const std::string session = Dir.File("titled.ldr");
  Wizard->Session().SaveModels(session);

  // A second wizard has no state from the first; what its page shows comes from the session file.
  auto wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  wizard->Session().LoadFromFile(session);
  auto* page = dynamic_cast<TOpenTxtDlg*>(wizard->Page(0));
  page->Started = true;
  // Both flags go before the load. This one makes the page take the stored settings instead of
  // guessing.
  page->SessionLoaded = true;
  page->LoadFromSession();
  EXPECT_EQ(13, page->edtStartRow->value());
  // A spin box cuts a value to its maximum. The maximum must therefore reach 15 before the stored
  // 13 is set, or a smaller number would be shown and later saved.
  EXPECT_EQ(15, page->edtStartRow->maximum());
  EXPECT_EQ("id", page->grdSheet->Cells(1, 0));
  EXPECT_EQ("Ann", page->grdSheet->Cells(2, 1));
  // Saves without the checks of Next, to show that merely loading and saving leaves the start row
  // as it was.
  page->SaveToSession();
  auto& source = dynamic_cast<TTxtSourceOptions&>(wizard->Session().SourceSet().CurrentSource());
  EXPECT_EQ(13, source.GetStartRow());

  // A fresh page takes any line of the file, not only the first ten.
  Open(data);
  EXPECT_EQ(15, Page->edtStartRow->maximum());
  Page->edtStartRow->setValue(14);
  EXPECT_EQ(14, Page->edtStartRow->value());
  EXPECT_EQ("1", Page->grdSheet->Cells(1, 1));
}

TEST_F(OpenTxtDlgTest, AColumnCountBeyondTheFieldShowsItsMaximum) {
  std::string header, row;
  // Builds 120 fields, named c0name to c119name with values v0 to v119; the first gets no leading
  // comma.
  for (int i = 0; i < 120; ++i) {
    header += (i ? ",c" : "c") + std::to_string(i) + "name";
    row += (i ? ",v" : "v") + std::to_string(i);
  }
  Open(WriteFixture(Dir, "wide.csv", header + "\r\n" + row + "\r\n"));
  // The number box stops at its maximum of 100, but the preview is not cut: 120 fields and the
  // leading column make 121.
  EXPECT_EQ(100, Page->edtFieldCount->value());
  EXPECT_EQ(121, Page->grdSheet->ColCount());
}

TEST_F(OpenTxtDlgTest, TypingANameOfNoFileIsQuiet) {
  TExceptionStat::Init();
  // Emptied first, so that the check at the end sees only errors from this test.
  TExceptionStat::Clear();
  // A readable file is opened first, so the empty views below must have been cleared and are not
  // just still unused.
  Open(WriteFixture(Dir, "comma.csv", kCommaCsv));
  const std::string empty = WriteFixture(Dir, "empty.csv", "");
  // Imitates typing, where every partial name is a change of the file box. The last name is an
  // existing file with no bytes, which must look the same as a missing one.
  for (const std::string& name : {Dir.File("c"), Dir.File("co"), Dir.File("missing.csv"), empty}) {
    Open(name);
    EXPECT_TRUE(Page->memFileData->toPlainText().isEmpty());
    // Only the title row is left.
    EXPECT_EQ(1, Page->grdSheet->RowCount());
    EXPECT_EQ("File Size:", Page->lblFileSize->text());
  }
  // Read before Done, while the collected errors can still be asked for. A missing file must be
  // noticed without raising an error that gets recorded.
  EXPECT_FALSE(TExceptionStat::HasError());
  TExceptionStat::Done();
  EXPECT_EQ(0, Dialogs.Shown().size());
}

TEST_F(OpenTxtDlgTest, NextChecksTheFileBox) {
  Page->NextButton()->click();
  // The first click met an empty box, the second meets a name with no file behind it. Both texts
  // are compared at the end, in the order of the clicks.
  Open(Dir.File("nothing.csv"));
  Page->NextButton()->click();
  EXPECT_EQ(QStringList({"Please select data file.",
                         "File: \"" + QString::fromStdString(Dir.File("nothing.csv")) + "\" not exists."}),
            Dialogs.Texts());
  EXPECT_FALSE(Wizard->Page(1)->Shown);
}

TEST_F(OpenTxtDlgTest, NextStoresTheSettingsAndTheSourceReadsThem) {
  Open(WriteFixture(Dir, "tab.txt", kTabCsv));
  Page->NextButton()->click();
  EXPECT_TRUE(Wizard->Page(1)->Shown);
  TTxtSourceOptions& source = Source();
  EXPECT_EQ(Dir.File("tab.txt"), source.GetSourceFile());
  EXPECT_EQ('\t', source.GetDelimiter());
  // An empty quote box is stored as the character 0, meaning that values are not quoted.
  EXPECT_EQ(0, source.GetQuote());
  EXPECT_TRUE(source.CompareColumnsByName());
  EXPECT_EQ(3, source.GetColumnCount());
  EXPECT_EQ("Auto Detect", source.GetEncoding());
  EXPECT_EQ("id|name|count", source.ColumnNames.Join("|"));
  ASSERT_EQ(2u, source.SampleRows.size());
  // Counted from 0, so this is the name in the second record, the one whose id is 8 in the
  // preview.
  EXPECT_EQ("Bob", source.SampleRows[1][1]);
}

TEST_F(OpenTxtDlgTest, StoredSettingsWinOverGuesses) {
  // Read as stored: a pipe file read with "," and no header from row 2.
  const std::string data = WriteFixture(Dir, "pipe.txt", "id|name\r\n1|Ann,Lee\r\n2|Bob,Ray\r\n");
  const std::string session = Dir.File("s.ldr");
  Source().SetSourceFile(data);
  Source().SetEncoding("UTF-8");
  Source().SetStartRow(2);
  Source().SetDelimiter(',');
  Source().SetQuote(0);
  Source().SetHeader(false);
  Wizard->Session().SaveModels(session);

  auto wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  wizard->Session().LoadFromFile(session);
  auto* page = dynamic_cast<TOpenTxtDlg*>(wizard->Page(0));
  page->Started = true;
  // Without this flag the page would treat the session as new, and the stored values could lose to
  // its guesses.
  page->SessionLoaded = true;
  page->LoadFromSession();
  EXPECT_EQ(QString::fromStdString(data), page->edtDataFile->FileName());
  EXPECT_EQ("UTF-8", page->cbbEncoding->currentText());
  EXPECT_EQ(2, page->edtStartRow->value());
  EXPECT_EQ(",", page->cbbDelimiter->currentText());
  EXPECT_EQ("", page->cbbQuote->currentText());
  EXPECT_FALSE(page->chkHeader->isChecked());
  EXPECT_EQ("1|Ann", page->grdSheet->Cells(1, 1));
  EXPECT_EQ("Lee", page->grdSheet->Cells(2, 1));
  EXPECT_EQ("2|Bob", page->grdSheet->Cells(1, 2));
}

TEST_F(OpenTxtDlgTest, BehindAnotherPageTheFileIsFixedAndNotChecked) {
  // SetUp loaded the page as the starting one. The flag is turned off and the page loaded again,
  // as when an earlier page has already chosen the file.
  Page->Started = false;
  Source().SetSourceFile(WriteFixture(Dir, "comma.csv", kCommaCsv));
  Page->LoadFromSession();
  // The box and its button are both locked, as either could change the file; the preview must
  // still be filled.
  EXPECT_TRUE(Page->edtDataFile->Edit()->isReadOnly());
  EXPECT_FALSE(Page->edtDataFile->Button()->isEnabled());
  EXPECT_EQ(QStringList({"id", "name"}), Titles());
  EXPECT_TRUE(Page->CheckInput());
}

}  // namespace
