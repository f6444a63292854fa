// The program's settings of conf.ini: one typed object, checked as it is
// read, booleans round-tripping, and the README's table matching it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppSettings.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UPaths.h"
#include "UStringList.h"
#include "USysUtils.h"

namespace {

std::string KindText(const TAppSettingDef& def) {
  switch (def.Kind) {
    case TAppSettingKind::Boolean: return "boolean";
    case TAppSettingKind::Text: return "text";
    case TAppSettingKind::Count: return "whole number, " + IntToStr(def.Min) + " to " + IntToStr(def.Max);
  }
  return {};
}

// conf.ini of a temporary per-user folder, for one test.
class AppSettings : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) FOld = old;
    FHad = old != nullptr;
    ::setenv("XDG_DATA_HOME", FHome.Path().c_str(), 1);
    TLog::GetLogger()->AddAppender(&FLog);
    FLog.SetInfoLevel();
  }
  void TearDown() override {
    TLog::GetLogger()->RemoveAppender(&FLog);
    if (FHad) ::setenv("XDG_DATA_HOME", FOld.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    TAppSettings::Invalidate();
  }
  // conf.ini with text as its [App] section, as a user edits it.
  void WriteConf(const std::string& lines) {
    ForceDirectories(ExtractFilePath(GetAppConfigFileName()));
    WriteWholeFile(GetAppConfigFileName(), "[App]\r\n" + lines);
    TAppSettings::Invalidate();
  }

  TTempDir FHome;
  std::string FOld;
  bool FHad = false;
  TMemoryLogAppender FLog;
};

}  // namespace

// Each value that does not fit is replaced by the default, with one warning
// line naming the key, the value and the default; good values are taken.
TEST_F(AppSettings, ValuesThatDoNotFitAreNamedAndReplacedByTheDefault) {
  const struct {
    const char* Line;
    int64_t TAppSettings::*Field;
    int64_t Expected;
    const char* Warning;  // null: none
  } cases[] = {
      {"DownloadTimeLimit=1.5", &TAppSettings::DownloadTimeLimit, 21600,
       "\"DownloadTimeLimit\" in conf.ini is \"1.5\", which is not a whole number: 21600 is used instead."},
      {"DownloadTimeLimit=-5", &TAppSettings::DownloadTimeLimit, 21600,
       "\"DownloadTimeLimit\" in conf.ini is \"-5\", which is not between 0 and 31536000: 21600 is used instead."},
      {"DownloadTimeLimit=abc", &TAppSettings::DownloadTimeLimit, 21600,
       "\"DownloadTimeLimit\" in conf.ini is \"abc\", which is not a whole number: 21600 is used instead."},
      {"DownloadTimeLimit= 45 ", &TAppSettings::DownloadTimeLimit, 45, nullptr},
      {"DownloadTimeLimit=0", &TAppSettings::DownloadTimeLimit, 0, nullptr},
      {"DownloadTimeLimit=", &TAppSettings::DownloadTimeLimit, 21600, nullptr},
      {"WriteSessions=abc", &TAppSettings::WriteSessions, 3,
       "\"WriteSessions\" in conf.ini is \"abc\", which is not a whole number: 3 is used instead."},
      {"WriteSessions=17", &TAppSettings::WriteSessions, 3,
       "\"WriteSessions\" in conf.ini is \"17\", which is not between 1 and 16: 3 is used instead."},
      {"WriteSessions=16", &TAppSettings::WriteSessions, 16, nullptr},
      {"WriteBufferMB=0", &TAppSettings::WriteBufferMB, 64,
       "\"WriteBufferMB\" in conf.ini is \"0\", which is not between 1 and 65536: 64 is used instead."},
      {"ReadTimeout=2", &TAppSettings::ReadTimeout, 2, nullptr},
      // The longest wait a connection holds; one second more would wrap to
      // 0.7 s in the client library.
      {"ReadTimeout=2147483", &TAppSettings::ReadTimeout, 2147483, nullptr},
      {"ReadTimeout=4294968", &TAppSettings::ReadTimeout, 300,
       "\"ReadTimeout\" in conf.ini is \"4294968\", which is not between 0 and 2147483: 300 is used instead."},
      {"WriteTimeout=2147484", &TAppSettings::WriteTimeout, 300,
       "\"WriteTimeout\" in conf.ini is \"2147484\", which is not between 0 and 2147483: 300 is used instead."},
      {"WriteTimeout=x", &TAppSettings::WriteTimeout, 300,
       "\"WriteTimeout\" in conf.ini is \"x\", which is not a whole number: 300 is used instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    WriteConf(std::string(c.Line) + "\r\n");
    FLog.Clear();
    EXPECT_EQ(TAppSettings::Current().*c.Field, c.Expected);
    EXPECT_EQ(TAppSettings::Current().*c.Field, c.Expected);  // read once: one warning
    TStringList lines;
    lines.SetText(FLog.GetText());
    if (!c.Warning) {
      EXPECT_EQ(lines.Count(), 0) << FLog.GetText();
      continue;
    }
    ASSERT_EQ(lines.Count(), 1) << FLog.GetText();
    EXPECT_NE(lines[0].find(std::string("Warning: ") + c.Warning), std::string::npos) << lines[0];
  }
}

// A setting is read once: a later change of the file by someone else is not
// seen until the program writes a key itself.
TEST_F(AppSettings, TheFileIsReadOnceAndAgainAfterTheProgramWrites) {
  WriteConf("WriteSessions=5\r\n");
  EXPECT_EQ(TAppSettings::Current().WriteSessions, 5);
  WriteWholeFile(GetAppConfigFileName(), "[App]\r\nWriteSessions=7\r\n");
  EXPECT_EQ(TAppSettings::Current().WriteSessions, 5);
  WriteAppConfig("Font", "Mono");
  EXPECT_EQ(TAppSettings::Current().WriteSessions, 7);
  EXPECT_EQ(TAppSettings::Current().Font, "Mono");
}

// Booleans are written "-1"/"0" and read back by the one rule, whichever
// helper wrote them; a text that is no boolean gives the default, named.
TEST_F(AppSettings, BooleansRoundTripByOneRule) {
  for (const bool value : {true, false}) {
    WriteAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, value);
    WriteAppConfigBool(AppConfigKeys::NotNotifyUpdate, value);
    EXPECT_EQ(ReadAppConfig(AppConfigKeys::ShowTaskListOnLaunch), value ? "-1" : "0");
    EXPECT_EQ(TAppSettings::Current().ShowTaskListOnLaunch, value);
    EXPECT_EQ(TAppSettings::Current().NotNotifyUpdate, value);
    EXPECT_EQ(ReadAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, !value), value);
  }
  const struct {
    const char* Text;
    bool Value;
  } texts[] = {{"-1", true}, {"1", true}, {"2", true}, {"True", true}, {"true", true},
               {"0", false}, {"False", false}, {"maybe", true}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.Text);
    WriteConf(std::string("ShowTaskListOnLaunch=") + t.Text + "\r\n");
    FLog.Clear();
    EXPECT_EQ(TAppSettings::Current().ShowTaskListOnLaunch, t.Value);
    EXPECT_EQ(FLog.GetText().find("ShowTaskListOnLaunch") != std::string::npos, std::string(t.Text) == "maybe")
        << FLog.GetText();
  }
}

// Without a file every setting has its one default.
TEST_F(AppSettings, WithoutAFileEverySettingHasItsDefault) {
  const TAppSettings s = TAppSettings::Current();
  EXPECT_TRUE(s.ShowTaskListOnLaunch);
  EXPECT_FALSE(s.NotNotifyUpdate);
  EXPECT_EQ(s.ReadTimeout, 300);
  EXPECT_EQ(s.WriteTimeout, 300);
  EXPECT_EQ(s.WriteSessions, 3);
  EXPECT_EQ(s.WriteBufferMB, 64);
  EXPECT_EQ(s.DownloadTimeLimit, 21600);
  EXPECT_EQ(s.ServiceUrl, "");
  EXPECT_EQ(FindAppSettingDef("writesessions"), FindAppSettingDef("WriteSessions"));
  EXPECT_EQ(FindAppSettingDef("Nothing"), nullptr);
}

// The README's table of settings is the program's list, row by row.
TEST(AppSettingsReadme, TheTableOfSettingsMatchesTheProgramsList) {
  const std::string readme = SourceDir() + "/README.md";
  ASSERT_TRUE(FileExists(readme)) << readme << " (TABULON_SOURCE_DIR names the source folder)";
  TStringList lines;
  lines.SetText(ReadWholeFile(readme));
  std::vector<std::string> rows;
  bool inSection = false;
  for (const std::string& line : lines) {
    if (line.starts_with("## ")) inSection = line == "## Settings (`conf.ini`)";
    else if (inSection && line.starts_with("| `")) rows.push_back(line);
  }
  std::vector<std::string> expected;
  for (const TAppSettingDef& def : AppSettingDefs())
    expected.push_back("| `" + std::string(def.Key) + "` | " + KindText(def) + " | " + std::string(def.Default) +
                       " | " + std::string(def.Meaning) + " |");
  EXPECT_EQ(rows, expected);
}
