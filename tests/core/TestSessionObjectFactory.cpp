#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SessionFixtures.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "UItemMapOptions.h"
#include "USourceSetOptions.h"
#include "USysUtils.h"
#include "UTabulon.h"
#include "UTxtSourceOptions.h"

namespace {

// Records the requests of the page makers it registers.
class TPageRecorder {
public:
  struct TPage : TWizardPageObject {
    explicit TPage(const TWizardPageRequest& request) : Request(request) {}
    TWizardPageRequest Request;
  };
  explicit TPageRecorder(std::vector<TWizardPageKind> kinds) : FKinds(std::move(kinds)) {
    for (TWizardPageKind kind : FKinds)
      RegisterWizardPageMaker(kind, [](const TWizardPageRequest& r) { return std::make_unique<TPage>(r); });
  }
  ~TPageRecorder() {
    for (TWizardPageKind kind : FKinds) RegisterWizardPageMaker(kind, nullptr);
  }
  static TWizardPageRequest RequestOf(const std::unique_ptr<TWizardPageObject>& page) {
    return dynamic_cast<const TPage&>(*page).Request;
  }

private:
  std::vector<TWizardPageKind> FKinds;
};
}  // namespace

TEST(SessionObjectFactory, ExtensionsAndSettings) {
  auto factory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
  const struct {
    const char* file;
    bool isSession;
  } files[] = {{"/in/a.ldr", true}, {"b.ldm", true}, {"a.LDR", false}, {"a.Ldm", false}, {"a.txt", false},
               {"ldr", false}};
  for (const auto& f : files) EXPECT_EQ(factory->IsSessionFile(f.file), f.isSession) << f.file;

  EXPECT_EQ(factory->GetConvertTypeOfExt(".ldr"), "TxtToTable");
  EXPECT_EQ(factory->GetConvertTypeOfExt(".LDM"), "TxtSetToTable");
  EXPECT_EQ(factory->GetConvertTypeOfExt(".txt"), "");
  EXPECT_EQ(factory->GetConvertTypeOfExt(""), "");

  const TSessionFileSetting one = factory->GetSessionFileSetting("TxtToTable");
  EXPECT_EQ(one.FileFilter, "Load File(*.ldr)|*.ldr");
  EXPECT_EQ(one.FileExt, "ldr");
  EXPECT_EQ(one.SectionName, "Load");
  const TSessionFileSetting folder = factory->GetSessionFileSetting("TxtSetToTable");
  EXPECT_EQ(folder.FileFilter, "Load Files(*.ldm)|*.ldm");
  EXPECT_EQ(folder.FileExt, "ldm");
  EXPECT_EQ(folder.SectionName, "Load");
  const TSessionFileSetting none = factory->GetSessionFileSetting("TxtToFile");
  EXPECT_EQ(none.FileFilter + none.FileExt + none.SectionName, "");

  EXPECT_TRUE(TConvertSessionObjectFactory::IsFileSourceType("Txt"));
  EXPECT_TRUE(TConvertSessionObjectFactory::IsFileSourceType("Json"));
  EXPECT_FALSE(TConvertSessionObjectFactory::IsFileSourceType("txt"));
  EXPECT_FALSE(TConvertSessionObjectFactory::IsFileSourceType("Table"));
}

TEST(SessionObjectFactory, ErrorTexts) {
  TSessionTestSetup setup;
  TTabulixSessionObjectFactory& f = *setup.Factory;
  const TConvertTypeOptions csv("CsvToTable");
  const TConvertTypeOptions toFile("TxtToFile");
  const TConvertTypeOptions oneToMany("TxtToTableSet");
  const std::string csvText = "ConvertType: CsvToTable, SourceType: Csv, DestType: Table, SourceStoreType: ";
  const std::string oneToManyText =
      "ConvertType: TxtToTableSet, SourceType: Txt, DestType: TableSet, SourceStoreType: ";
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { f.NewSourceOptions("Csv"); }, "TTabulixSessionObjectFactory.NewSourceOptions Error: Csv"},
      {[&] { f.NewSourceOptions(""); }, "TTabulixSessionObjectFactory.NewSourceOptions Error: "},
      {[&] { f.NewSourceSetChoiceOptions("TxtSet"); },
       "TTabulixSessionObjectFactory.NewSourceSetChoiceOptions Error: TxtSet"},
      {[&] { f.NewDestOptions("TableSet"); }, "TTabulixSessionObjectFactory.NewDestOptions Error: TableSet"},
      {[&] { f.NewDestDataViewer("File"); }, "TTabulixSessionObjectFactory.NewDestDataViewerError DestType: File"},
      {[&] { f.NewOpenSourceDlg(csv); }, "TTabulixSessionObjectFactory.NewOpenSourceDlg Error: " + csvText},
      {[&] { f.NewSourceSetDlg(csv); }, "TTabulixSessionObjectFactory.NewSourceSetDlg Error: " + csvText},
      {[&] { f.NewSetTargetDlg(toFile); },
       "TTabulixSessionObjectFactory.NewSetTargetDlg Error: ConvertType: TxtToFile, SourceType: Txt, DestType: "
       "File, SourceStoreType: "},
      {[&] { f.NewItemMapOptions(oneToMany); },
       "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + oneToManyText},
      {[&] { f.NewSourceSetOptions(oneToMany); },
       "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + oneToManyText},
      {[&] { f.NewDestSetOptions(oneToMany); },
       "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " + oneToManyText},
      {[&] { f.NewOpenSourceDlg(TConvertTypeOptions("TxtToTable")); },
       "No maker is registered for the wizard page TOpenTxtDlg."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error);

  // A set of sources into a set of destinations cannot be built here.
  EXPECT_NE(ErrorOf([&] { f.NewSession(std::make_unique<TConvertTypeOptions>("TxtSetToTableSet")); })
                .find("TTabulixSessionObjectFactory.NewDestSetChoiceOptions Error"),
            std::string::npos);
  // Without the database layer there is no table destination to make.
  TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
  EXPECT_EQ(ErrorOf([&] { f.NewDestOptions("Table"); }), "No maker is registered for TTableDestOptions.");
}

TEST(SessionObjectFactory, PagesComeFromTheRegisteredMakers) {
  TPageRecorder pages({TWizardPageKind::OpenFolder, TWizardPageKind::OpenTxt, TWizardPageKind::SetTable,
                       TWizardPageKind::ItemMap, TWizardPageKind::PreviewSummary, TWizardPageKind::SimpleSummary,
                       TWizardPageKind::Output, TWizardPageKind::OutputAll, TWizardPageKind::TableDestDataViewer});
  auto f = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
  const TConvertTypeOptions one("TxtToTable");
  const TConvertTypeOptions folder("TxtSetToTable");
  const TConvertTypeOptions toFile("TxtToFile");
  const struct {
    std::function<std::unique_ptr<TWizardPageObject>()> make;
    const char* className;
  } cases[] = {
      {[&] { return f->NewSourceSetDlg(folder); }, "TOpenFolderDlg"},
      {[&] { return f->NewOpenSourceDlg(folder); }, "TOpenTxtDlg"},
      {[&] { return f->NewSetTargetDlg(one); }, "TSetTableDlg"},
      {[&] { return f->NewItemMapDlg(one); }, "TItemMapDlg"},
      {[&] { return f->NewSummaryDlg(folder); }, "TPreviewSummaryDlg"},
      {[&] { return f->NewSummaryDlg(toFile); }, "TSimpleSummaryDlg"},
      {[&] { return f->NewOutputDlg(one); }, "TOutputDlg"},
      {[&] { return f->NewOutputDlg(folder); }, "TOutputAllDlg"},
      {[&] { return f->NewDestDataViewer("TableSet"); }, "TTableDestDataViewer"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WizardPageClassName(TPageRecorder::RequestOf(c.make()).Kind), c.className);
  const TWizardPageRequest folderPage = TPageRecorder::RequestOf(f->NewSourceSetDlg(folder));
  EXPECT_EQ(folderPage.FileFilter, "*.txt;*.csv;*.tsv;*.dat;*.*");
  EXPECT_EQ(folderPage.Options, &folder);
  EXPECT_EQ(TPageRecorder::RequestOf(f->NewDestDataViewer("TableSet")).DestType, "TableSet");
}

TEST(SessionObjectFactory, SessionsOfEachConvertType) {
  TSessionTestSetup setup;
  auto one = setup.Factory->NewSession(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  EXPECT_EQ(one->FileSetting.SectionName, "Load");
  EXPECT_EQ(one->GetItemCount(), 1);
  EXPECT_NE(dynamic_cast<TTxtSourceOptions*>(&one->SourceSet().CurrentSource()), nullptr);
  EXPECT_EQ(one->SourceSet().CurrentSource().SetType, "SetType1To1");

  auto folder = setup.Factory->NewSession(std::make_unique<TConvertTypeOptions>("TxtSetToTable"));
  EXPECT_EQ(folder->FileSetting.FileExt, "ldm");
  EXPECT_EQ(folder->SourceSet().SourceType, "Txt");
  EXPECT_EQ(folder->SourceSet().CurrentSource().SetType, "SetTypeNTo1");
  EXPECT_EQ(folder->DestSet().DestType, "Table");
  EXPECT_EQ(folder->GetItemCount(), 0);
}

TEST(SessionObjectFactory, TheApplicationPublishesItsFactory) {
  TTempDir dir;
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  TApp::SetParams({});
  TScopedAppHooks hooks;
  bool registered = false;
  hooks->RunInterface = [&] { registered = GetSessionObjectFactory()->IsSessionFile("x.ldm"); };
  TTabulon::Create()->Start();
  EXPECT_TRUE(registered);
  // The factory went with the application.
  EXPECT_EQ(ErrorOf([] { GetSessionObjectFactory(); }), "The session object factory is not created.");
}
