// The open-folder page: its filter list, the preview of the matching
// files, the checks of Next (canonical folder comparison) and what Next
// hands to the session.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UDirectoryEdit.h"
#include "UFolderChoiceOptions.h"
#include "UNItemSourceSetOptions.h"
#include "UOpenFolderDlg.h"
#include "UScriptedInteraction.h"
#include "UTxtSourceOptions.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

// Drives the folder page as the first page of a fresh wizard and reads the outcome from its
// labels, the texts collected by the scripted dialogs, the Shown flag of the next page and the
// folder choice in the session. The fixture fills one data folder with an empty a.txt, a filled
// b.txt and a filled c.csv, and the expected counts and first files rest on these three. A test
// sets the controls, then clicks Preview or Next, which finish their work before the click
// returns. The last test needs no page and compares paths directly.
class OpenFolderDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    RecordPages(Env, {"TOpenTxtDlg", "TSetTableDlg", "TOutputAllDlg"}, &Journal);
    Wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtSetToTable"));
    Page = dynamic_cast<TOpenFolderDlg*>(Wizard->Page(0));
    ASSERT_NE(nullptr, Page);
    // The flag is set before loading, so LoadFromSession already sees a started page.
    Page->Started = true;
    Page->LoadFromSession();
    Data = Dir.File("data");
    mkdir(Data.c_str(), 0700);
    // The empty file counts as a match but is passed over as first file: "*.txt" gives two files,
    // yet b.txt is the one named and handed on.
    WriteFixture(Dir, "data/a.txt", "");
    WriteFixture(Dir, "data/b.txt", kCommaCsv);
    WriteFixture(Dir, "data/c.csv", kCommaCsv);
  }
  // Returns a reference into the session, so a test can both read what Next stored and plant
  // values for LoadFromSession. A session of another kind makes the reference cast throw, which
  // fails the test at once.
  TFolderChoiceOptions& Choice() {
    return dynamic_cast<TFolderChoiceOptions&>(
        dynamic_cast<TNItemSourceSetOptions&>(Wizard->Session().SourceSet()).Choice());
  }
  void Next() { Page->NextButton()->click(); }

  TWizardEnvironment Env;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  // Declared after Dialogs because it refers to it. Members are destroyed in reverse order, so the
  // wizard goes first, then the scope, and the dialogs after that.
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
  std::string Data;
  std::unique_ptr<TConvertWizard> Wizard;
  TOpenFolderDlg* Page = nullptr;
};

TEST_F(OpenFolderDlgTest, ANewPageOffersTheFileMasks) {
  EXPECT_EQ("*.txt", Page->cbbFilter->currentText());
  QStringList items;
  for (int i = 0; i < Page->cbbFilter->count(); ++i) items << Page->cbbFilter->itemText(i);
  EXPECT_EQ(QStringList({"*.txt", "*.csv", "*.tsv", "*.dat", "*.*"}), items);
  EXPECT_EQ(nullptr, Page->BackButton());
  // The extension box depends on the file name box, and the Move To box on the move box. Each pair
  // is read before and after the tick, which shows that the page switches them at once.
  EXPECT_FALSE(Page->chkWithoutExt->isEnabled());
  Page->chkFileNameAsColumn->setChecked(true);
  EXPECT_TRUE(Page->chkWithoutExt->isEnabled());
  EXPECT_FALSE(Page->edtMoveToFolder->isEnabled());
  Page->chkMoveFiles->setChecked(true);
  EXPECT_TRUE(Page->edtMoveToFolder->isEnabled());
}

TEST_F(OpenFolderDlgTest, PreviewCountsTheMatchingFiles) {
  Page->edtDataFolder->SetDirectory(QString::fromStdString(Data));
  Page->btnPreview->click();
  EXPECT_EQ("Files : 2", Page->lblFileCount->text());
  EXPECT_EQ("First File : " + QString::fromStdString(Data + "/b.txt"), Page->lblFirstFile->text());
  // The first preview must stay silent, so that the single text expected further down can come
  // from the "*.dat" preview alone.
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  Page->cbbFilter->setCurrentText("*.dat");
  Page->btnPreview->click();
  EXPECT_EQ("Files : 0", Page->lblFileCount->text());
  EXPECT_EQ("First File : ", Page->lblFirstFile->text());
  EXPECT_EQ(QStringList({"No *.dat file in this folder."}), Dialogs.Texts());
}

TEST_F(OpenFolderDlgTest, PreviewOfAnEmptyFolderBoxScansNothing) {
  Page->btnPreview->click();
  EXPECT_EQ(QStringList({"Please select data folder."}), Dialogs.Texts());
  // The label still has its starting text. A scan that found nothing would have written "Files :
  // 0", so the missing number shows that no scan ran.
  EXPECT_EQ("Files:", Page->lblFileCount->text());
}

TEST_F(OpenFolderDlgTest, NextChecksTheFolders) {
  // This folder has to exist for the path done/../data to resolve to the data folder; through a
  // missing directory it would lead nowhere.
  const std::string moveTo = Dir.File("done");
  mkdir(moveTo.c_str(), 0700);
  struct TCase {
    std::string Folder, Filter;
    bool Move;
    std::string MoveTo;
    QString Message;
  };
  // Each row expects exactly one message, so Next must end at the first check that fails. The
  // three spellings of the data folder (plain, with a trailing slash, through done/..) must give
  // the same refusal, which a plain text comparison would miss for the last two.
  const TCase cases[] = {
      {"", "*.txt", false, "", "Please select data folder."},
      {Data, "*.txt", true, "", "Please select Move To Folder."},
      {Data, "*.txt", true, Dir.File("none"), "The Move To Folder \"" + QString::fromStdString(Dir.File("none")) +
                                                  "\" not exists."},
      {Data, "*.txt", true, Data, "The Move To Folder can not same to Data Folder."},
      {Data, "*.txt", true, Data + "/", "The Move To Folder can not same to Data Folder."},
      {Data, "*.txt", true, Dir.File("done/../data"), "The Move To Folder can not same to Data Folder."},
      {Data, "*.tsv", false, "", "No *.tsv files in " + QString::fromStdString(Data)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message.toStdString() + " " + c.MoveTo);
    // Hides the fixture's dialogs for one round, so the list compared below holds this case's
    // message and none from earlier rounds.
    TScriptedInteraction dialogs;
    TInteractionScope scope(dialogs);
    Page->edtDataFolder->SetDirectory(QString::fromStdString(c.Folder));
    Page->cbbFilter->setCurrentText(QString::fromStdString(c.Filter));
    Page->chkMoveFiles->setChecked(c.Move);
    // Set even when moving is off, so no folder from the previous case is left in the box.
    Page->edtMoveToFolder->SetDirectory(QString::fromStdString(c.MoveTo));
    Next();
    EXPECT_EQ(QStringList({c.Message}), dialogs.Texts());
    EXPECT_FALSE(Wizard->Page(1)->Shown);
  }
  // A preview that found files does not let changed settings pass unchecked.
  Page->chkMoveFiles->setChecked(false);
  // The preview finds two files under "*.txt". The mask then becomes "*.tsv", which matches none,
  // so Next has to count again.
  Page->cbbFilter->setCurrentText("*.txt");
  Page->btnPreview->click();
  Page->cbbFilter->setCurrentText("*.tsv");
  Next();
  EXPECT_FALSE(Wizard->Page(1)->Shown);
}

TEST_F(OpenFolderDlgTest, NextHandsTheFirstFileToTheSession) {
  const std::string moveTo = Dir.File("done");
  mkdir(moveTo.c_str(), 0700);
  Page->edtDataFolder->SetDirectory(QString::fromStdString(Data));
  // This mask takes in all three files of the data folder. The Move To folder lies beside it, not
  // inside, so it cannot affect the count of 3.
  Page->cbbFilter->setCurrentText("*.*");
  Page->chkFileNameAsColumn->setChecked(true);
  Page->chkWithoutExt->setChecked(true);
  Page->chkMoveFiles->setChecked(true);
  Page->edtMoveToFolder->SetDirectory(QString::fromStdString(moveTo));
  Next();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join("; ").toStdString();
  // Asserted, since the session values below mean nothing if Next was refused.
  ASSERT_TRUE(Wizard->Page(1)->Shown);
  EXPECT_EQ(Data, Choice().DataFolder);
  EXPECT_EQ("*.*", Choice().Filter);
  EXPECT_TRUE(Choice().MoveFiles);
  EXPECT_EQ(moveTo, Choice().MoveToFolder);
  EXPECT_EQ(3, Choice().GetFileCount());
  auto& source = dynamic_cast<TTxtSourceOptions&>(Wizard->Session().SourceSet().CurrentSource());
  // The count of 3 includes a.txt, but the current source must be a file with content, hence
  // b.txt.
  EXPECT_EQ(Data + "/b.txt", source.GetSourceFile());
  EXPECT_TRUE(source.FileNameAsColumn);
  EXPECT_TRUE(source.FileNameWithoutExt);
}

TEST_F(OpenFolderDlgTest, AStoredFolderChoiceIsShownAndPreviewed) {
  // The values go straight into the session, bypassing the controls, so what the page shows later
  // must have been loaded from there.
  Choice().DataFolder = Data;
  Choice().Filter = "*.csv";
  Choice().Recursive = true;
  Choice().FileNameAsColumn = true;
  // SetUp has already loaded the page once as new. With this flag set, the second load treats the
  // session as a stored one.
  Page->SessionLoaded = true;
  Page->LoadFromSession();
  EXPECT_EQ(QString::fromStdString(Data), Page->edtDataFolder->Directory());
  EXPECT_EQ("*.csv", Page->cbbFilter->currentText());
  EXPECT_TRUE(Page->chkRecursive->isChecked());
  EXPECT_TRUE(Page->chkFileNameAsColumn->isChecked());
  // No button was clicked: loading a stored choice runs the preview itself, and "*.csv" matches
  // c.csv alone.
  EXPECT_EQ("Files : 1", Page->lblFileCount->text());
}

TEST(SameFolder, ComparesCanonicalPaths) {
  TTempDir dir;
  const std::string a = dir.File("a");
  mkdir(a.c_str(), 0700);
  // The link points at an existing folder, so resolving it gives the same canonical path as the
  // folder itself.
  symlink(a.c_str(), dir.File("link").c_str());
  EXPECT_TRUE(SameFolder(a, a + "/"));
  EXPECT_TRUE(SameFolder(a, dir.File("a/./")));
  EXPECT_TRUE(SameFolder(a, dir.File("link")));
  EXPECT_FALSE(SameFolder(a, dir.Path()));
  // No folder "A" was made, and names differing in case are different names here, so this must not
  // count as the same folder.
  EXPECT_FALSE(SameFolder(a, dir.File("A")));
}

}  // namespace
