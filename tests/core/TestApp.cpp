/*
 * Checks the life of the application object: one at a time sits in a global slot, building it
 * fills the slot, and either running it or destroying it empties the slot again. The tests set the
 * parameters first, then build, then start, because the parameters decide between a command line
 * run and the interface, and where a start-up failure is reported. Interface runs are replaced by
 * hooks that note what happened, and the results are read back from the debug text and the
 * exception log. The last tests drive the command line processor on its own, without an
 * application object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UCmdLineProcessor.h"
#include "UDebugHelper.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UProductInfo.h"
#include "USysUtils.h"
#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UFileSourceOptions.h"
#include "UConvertSessionObjectFactory.h"
#include "UTabulon.h"

namespace {
// A product whose data objects fail to build, to see start-up give up.
class TFailingProduct : public TTabulon {
public:
  // Build never returns an object here: the exception from CreateDataObjects ends it, and the
  // caller sees EAbort.
  static TOwner<TFailingProduct> Build() { return Construct<TFailingProduct>(); }

protected:
  void CreateDataObjects() override { throw Exception("no factory for you"); }
  // Friendship is not inherited, so each derived product has to name TConvertApp itself.
  friend class TConvertApp;
};

// A working product that changes nothing in TTabulon, for tests that need a normal start.
class TTestProduct : public TTabulon {
public:
  static TOwner<TTestProduct> Build() { return Construct<TTestProduct>(); }
  friend class TConvertApp;
};

// Every test gets its own per-user folder and no interface hooks; the hooks
// it sets go with it.
class AppTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come before a test builds its application, so that the exception log is looked for in
    // this test's own folder.
    setenv("XDG_DATA_HOME", FDir.Path().c_str(), 1);
    TDebugHelper::Init();
    // The debug text is shared by the whole process, and tests search it for messages; text left
    // by an earlier test could satisfy a search.
    TDebugHelper::Clear();
    // No parameters means an interface start, so a test that wants a command line run sets its own
    // before building.
    TApp::SetParams({});
  }
  void TearDown() override { TApp::SetParams({}); }
  std::string ExceptionLog() { return GetExceptionLogFileName(); }
  // Members are destroyed in reverse order, so the slots and hooks are put back before the
  // temporary folder goes.
  TTempDir FDir;
  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
};
}  // namespace

TEST(ProductInfo, TheVersionIsTheProjectsOwn) {
  EXPECT_EQ(TProductInfo::FullVersion(), TABULON_PROJECT_VERSION);
  const std::string full = TABULON_PROJECT_VERSION;
  // The short version is the text before the second dot: "3.4.5" would give "3.4". With fewer than
  // two dots the search ends at npos and substr keeps the whole text.
  EXPECT_EQ(TProductInfo::CurrentVersion(), full.substr(0, full.find('.', full.find('.') + 1)));
}

TEST(AppName, FirstExeRemovedCaseSensitively) {
  // The first ".exe" goes wherever it stands, so "my.exe-tool" becomes "my-tool" and "a.exe.exe"
  // keeps its second one. Upper case does not match and stays.
  const struct { const char* file; const char* name; } cases[] = {
      {"tabulon.exe", "tabulon"}, {"tabulon", "tabulon"}, {"TABULON.EXE", "TABULON.EXE"},
      {"a.exe.exe", "a.exe"},     {"my.exe-tool", "my-tool"},
  };
  for (const auto& c : cases) EXPECT_EQ(TApp::NameFromExeFileName(c.file), c.name) << c.file;
}

TEST_F(AppTest, AccessorsWithoutApplicationRaiseTheirTexts) {
  const struct { void (*get)(); const char* text; } cases[] = {
      {[] { TApp::GetInstance(); }, "TApp not create."},
      {[] { TDataApp::GetInstance(); }, "TDataApp not create."},
      {[] { TConvertApp::GetInstance(); }, "TConvertApp not create."},
      {[] { TDBConvertApp::GetInstance(); }, "TDBConvertApp not create."},
  };
  for (const auto& c : cases) {
    try {
      c.get();
      // Reached only if the accessor returned. The failure is recorded and the loop goes on to the
      // next accessor.
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  // Unlike the accessors above, this question has an answer without an application: false.
  EXPECT_FALSE(TApp::IsGUIStarted());
}

TEST_F(AppTest, OneApplicationObjectAndItsKinds) {
  EXPECT_THROW(TTabulon::GetInstance(), Exception);
  const TConvertApp::TOwner<TTabulon> owner = TTabulon::Create();
  TTabulon* app = owner.get();
  // The slot is shared by the class levels: each GetInstance returns the same object, seen as its
  // own type.
  EXPECT_EQ(TTabulon::GetInstance(), app);
  EXPECT_EQ(TApp::GetInstance(), app);
  EXPECT_EQ(TDBConvertApp::GetInstance(), app);
  // A second construction while the slot is set is the silent abort.
  EXPECT_THROW(TTestProduct::Build(), EAbort);
  EXPECT_THROW(TTabulon::Create(), EAbort);
  // The refused constructions must leave the first object in the slot.
  EXPECT_EQ(TApp::GetInstance(), app);
  // This product has a database only on the destination side, so the source kind is empty and the
  // source factory and logon option are null.
  EXPECT_EQ(app->GetSourceKind(), "");
  EXPECT_EQ(app->GetDestKind(), "MySQL");
  EXPECT_EQ(app->SourceDBObjectFactory(), nullptr);
  ASSERT_NE(app->DestDBObjectFactory(), nullptr);
  EXPECT_EQ(AppSlots().DestDBObjectFactory, app->DestDBObjectFactory());
  // The convert factory works on the database factory's own connection, not on a second one.
  EXPECT_EQ(app->DestConvertObjectFactory()->Connection(), app->DestDBObjectFactory()->GetConnection());
  EXPECT_EQ(app->GetSourceLogonOption(), nullptr);
  EXPECT_NE(app->GetDestLogonOption(), nullptr);
  // Starts non-empty so that the check shows the call clearing the text; with "" it would pass
  // even if the call did nothing.
  std::string info = "x";
  app->GetSourceDBInfo(info);
  EXPECT_EQ(info, "");
  app->GetDestDBInfo(info);
  EXPECT_EQ(info, "");  // not connected
  app->GetSystemInfo(info);
  // While not connected, the system text is the OS name alone, with no database line.
  EXPECT_EQ(info, GetOSName());
  // With a server the infos name it (the rest of the test needs none).
  const std::string noServer = TestServersOptedOut() ? std::string() : TTestDb::Missing();
  // A missing server fails the test unless servers were opted out of, but the checks that need
  // none still run.
  if (!noServer.empty()) ADD_FAILURE() << noServer;
  if (!TestServersOptedOut() && noServer.empty()) {
    TUniConnection* c = app->DestDBObjectFactory()->GetConnection();
    c->SetServer(TTestDb::Host());
    c->SetPort(TTestDb::Port());
    c->SetUsername(TTestDb::User());
    c->SetPassword(TTestDb::Password());
    c->Connect();
    app->GetSystemInfo(info);
    EXPECT_EQ(info, GetOSName() + "\r\nDest DB Version: " + c->ServerVersion());
    app->GetDestDBInfo(info);
    EXPECT_EQ(info, "DB Type: MySQL\r\nVersion: " + c->ServerVersion());
  }
  // Makes the Start below a command line run, as this test installs no interface hook.
  TApp::SetParams({"anything=1"});
  app->Start();  // empties the slot
  EXPECT_THROW(TApp::GetInstance(), Exception);
  // Stands at the very end because GTEST_SKIP returns from the test: the checks that need no
  // server have all run by then.
  if (TestServersOptedOut()) GTEST_SKIP() << "TABULON_TEST_NO_SERVERS=1: the infos of a connected server not checked";
}

TEST_F(AppTest, CommandLineStartOpensNoInterface) {
  bool interfaceRan = false;
  AppHooks().RunInterface = [&] { interfaceRan = true; };
  TApp::SetParams({"not-a-pair"});
  const auto app = TTestProduct::Build();
  const std::string name = app->Name;
  app->Start();
  EXPECT_FALSE(interfaceRan);
  EXPECT_NE(TDebugHelper::GetLogText().find("\t[debug]\tStart " + name + "\r\n"), std::string::npos);
  EXPECT_EQ(TDataApp::ProgressStepCap(), 1000);
  // The exception log is created by an error, not by the start itself.
  EXPECT_FALSE(FileExists(ExceptionLog()));
}

TEST_F(AppTest, InterfaceStartLogsOnlyErrorsToExceptionLog) {
  bool guiDuringRun = false;
  AppHooks().RunInterface = [&] {
    guiDuringRun = TApp::IsGUIStarted();
    // Two messages of different level: both reach the debug text, but only the error may reach the
    // exception log.
    TLog::GetLogger()->Debug("quiet detail");
    TLog::GetLogger()->Error("something broke");
  };
  const auto app = TTestProduct::Build();
  EXPECT_FALSE(TApp::IsGUIStarted());
  app->Start();
  EXPECT_TRUE(guiDuringRun);
  const std::string log = ReadWholeFile(ExceptionLog());
  // The search starts at "] [error]", after the varying front part of the line.
  EXPECT_NE(log.find("] [error]\tsomething broke\r\n"), std::string::npos);
  EXPECT_EQ(log.find("quiet detail"), std::string::npos);
  EXPECT_NE(TDebugHelper::GetLogText().find("quiet detail"), std::string::npos);
  // The exception log is detached when the interface ends.
  TLog::GetLogger()->Error("after the interface");
  EXPECT_EQ(ReadWholeFile(ExceptionLog()).find("after the interface"), std::string::npos);
}

TEST_F(AppTest, UnhandledInterfaceErrorGoesToHandler) {
  std::string reported;
  AppHooks().ShowExceptionReport = [&](const std::string& m) { reported = m; };
  AppHooks().RunInterface = [] { throw Exception("escaped the loop"); };
  // The temporary owner lives to the end of the full expression, so the object outlasts its own
  // Start.
  TTestProduct::Build()->Start();
  EXPECT_EQ(reported, "escaped the loop");
  EXPECT_NE(ReadWholeFile(ExceptionLog()).find("[error]\tescaped the loop"), std::string::npos);
}

TEST_F(AppTest, FailedStartUpAbortsAndLeavesNoObject) {
  // Set before Build because the failure comes during construction, where the parameters already
  // decide how it is reported.
  TApp::SetParams({"session=x.ldr"});
  EXPECT_THROW(TFailingProduct::Build(), EAbort);
  // The half-built object must not stay in the slot, or the next Build would be refused as a
  // second one.
  EXPECT_THROW(TApp::GetInstance(), Exception);
  // On the command line the message is kept in the exception log.
  EXPECT_NE(ReadWholeFile(ExceptionLog()).find("no factory for you"), std::string::npos);
  // The slot is free again for a working object.
  const auto app = TTestProduct::Build();
  EXPECT_EQ(TApp::GetInstance(), app.get());
  app->Start();
}

// The object stays with its owner through and after its run; the run frees
// what start-up created, and so does the owner of an object never started.
TEST_F(AppTest, TheOwnerAloneFreesTheObject) {
  TApp::SetParams({"not-a-pair"});
  auto app = TTestProduct::Build();
  const std::string name = app->Name;
  app->Start();
  // Reads a member after the run, which is valid only because Start leaves the object to its
  // owner.
  EXPECT_EQ(app->Name, name);
  EXPECT_THROW(TApp::GetInstance(), Exception);
  EXPECT_FALSE(AppHooks().SaveSession);
  EXPECT_FALSE(AppHooks().DownloadSource);
  app.reset();

  app = TTestProduct::Build();
  // Building installs these hooks. Above, Start removed them; here the object is never started, so
  // reset has to do it.
  EXPECT_TRUE(AppHooks().SaveSession);
  EXPECT_TRUE(AppHooks().DownloadSource);
  app.reset();
  EXPECT_THROW(TApp::GetInstance(), Exception);
  EXPECT_FALSE(AppHooks().SaveSession);
  EXPECT_FALSE(AppHooks().DownloadSource);
  EXPECT_EQ(ErrorOf([] { GetSessionObjectFactory(); }), "The session object factory is not created.");
  // The slot is free for the next object.
  app = TTestProduct::Build();
  // This object is not started either. The local owner frees it at the end of the test body,
  // before the fixture's TearDown.
  EXPECT_EQ(TApp::GetInstance(), app.get());
}

TEST(CmdLineProcessor, ParsesPairsAndLogsToTheLogFile) {
  TTempDir dir;
  const std::string log = dir.File("run.log");
  class TFailing : public TCmdLineProcessor {
  public:
    using TCmdLineProcessor::TCmdLineProcessor;
    // Execute catches this, writes the message to the log file and returns false, so the caller
    // sees no exception.
    bool Process() override { throw Exception("session blew up"); }
  };
  {
    // The key matches in any case, and the value loses its outer blanks but keeps the inner one,
    // giving "a b.ldr". An argument without "=" still counts in ParamList, hence 3.
    TFailing p({"SESSION= a b.ldr \t", "LogFile=" + log, "not-a-pair"});
    EXPECT_FALSE(p.Execute());
    EXPECT_EQ(p.Param("session"), "a b.ldr");
    EXPECT_EQ(p.LogFile(), log);
    EXPECT_EQ(p.ParamList().Count(), 3);
    // Logged while the processor still lives, so its absence from the file is due to the level and
    // not to a detached appender.
    p.Logger()->Debug("below info");
  }
  const std::string text = ReadWholeFile(log);
  EXPECT_TRUE(text.ends_with("] [error]\tsession blew up\r\n")) << text;
  EXPECT_EQ(text.find("below info"), std::string::npos);
  // The appender is detached with the processor.
  TLog::GetLogger("cmdline")->Error("later");
  EXPECT_EQ(ReadWholeFile(log).find("later"), std::string::npos);
}

TEST(CmdLineProcessor, NoParametersNoRun) {
  TCmdLineProcessor p({});
  EXPECT_FALSE(p.Execute());
  // With an empty list Execute returns before any logger exists, so Logger may be null.
  EXPECT_EQ(p.Logger(), nullptr);
}
