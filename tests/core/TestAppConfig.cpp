/*
 * Checks the per-user settings file, the ways a boolean is read from text, and the shared regular
 * expression helpers. The settings tests point the environment at a temporary home, then write
 * through the settings functions and compare the whole file, or plant a file and read it back. The
 * boolean table runs the same texts through three readers to show where they disagree. The regex
 * tests share one engine for the process, so they also check that neither a bad pattern nor a
 * change of expression spoils later use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UAppConfig.h"
#include "UIniFile.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UStringList.h"
#include "USysUtils.h"

namespace {
// Points the per-user folders at a temporary folder for one test.
class AppConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The old values are kept before the first setenv; afterwards only the temporary paths could
    // be read.
    Keep("HOME");
    Keep("XDG_DATA_HOME");
    Keep("XDG_CONFIG_HOME");
    ::setenv("HOME", FHome.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (FHome.Path() + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FHome.Path() + "/config").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    for (const auto& [name, value] : FSaved)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }
  // The expected path is put together by hand, so it checks GetAppConfigFileName rather than
  // repeating it.
  std::string ConfFile() const { return FHome.Path() + "/data/" + GetApplicationName() + "/conf.ini"; }
  const std::string& Home() const { return FHome.Path(); }

private:
  void Keep(const std::string& name) {
    // The text is copied at once, because a later setenv may invalidate the pointer from getenv.
    const char* v = std::getenv(name.c_str());
    FSaved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  TTempDir FHome;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};
}  // namespace

TEST_F(AppConfigTest, FileLivesInThePerUserFolder) { EXPECT_EQ(GetAppConfigFileName(), ConfFile()); }

TEST_F(AppConfigTest, WriteCreatesFileAndReadFindsKeysInAnyCase) {
  EXPECT_EQ(ReadAppConfig("Font"), "");  // no file yet
  EXPECT_FALSE(FileExists(ConfFile()));  // reading creates nothing
  WriteAppConfig("Font", " Mono, 10 ");
  EXPECT_EQ(ReadWholeFile(ConfFile()), "[App]\r\nFont= Mono, 10 \r\n");
  EXPECT_EQ(ReadAppConfig("FONT"), " Mono, 10 ");  // raw value, key without regard to case
  EXPECT_EQ(ReadAppConfig("Missing"), "");
  WriteAppConfig("font", "Sans");                  // same key, other case: replaced in place
  EXPECT_EQ(ReadWholeFile(ConfFile()), "[App]\r\nFont=Sans\r\n");
}

TEST_F(AppConfigTest, WriteKeepsWhatItDoesNotKnow) {
  // The file is planted before any WriteAppConfig call, so its folder is made here.
  ForceDirectories(ExtractFileDir(ConfFile()));
  // Uses bare line feeds and a lower-case [app]. The writes must find that section instead of
  // adding [App], change the known key where it stands, append the new key to the section and keep
  // the comment, the other section and Future. The file comes back with CRLF line ends.
  WriteWholeFile(ConfFile(), "; kept\n[Other]\nX=1\n[app]\nCheckUpdateDate=20240101\nFuture=yes\n");
  WriteAppConfig("CheckUpdateDate", "20240305");
  WriteAppConfig("LastOpenFolder", "/tmp");
  EXPECT_EQ(ReadWholeFile(ConfFile()),
            "; kept\r\n[Other]\r\nX=1\r\n[app]\r\nCheckUpdateDate=20240305\r\nFuture=yes\r\nLastOpenFolder=/tmp\r\n");
}

TEST_F(AppConfigTest, BooleansAreWrittenNumerically) {
  EXPECT_TRUE(ReadAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, true));  // missing: the default
  WriteAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, false);
  EXPECT_EQ(ReadAppConfig("ShowTaskListOnLaunch"), "0");
  EXPECT_FALSE(ReadAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, true));
  WriteAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, true);
  // True is stored as "-1", which TIniFile::ReadBool takes for false because it looks for a
  // leading "1". These keys therefore have to be read with ReadAppConfigBool.
  EXPECT_EQ(ReadAppConfig("ShowTaskListOnLaunch"), "-1");
  EXPECT_TRUE(ReadAppConfigBool(AppConfigKeys::ShowTaskListOnLaunch, false));
  WriteAppConfig(AppConfigKeys::NotNotifyUpdate, "False");
  // The default is the opposite of the stored value, so the result can only come from the text
  // "False".
  EXPECT_FALSE(ReadAppConfigBool(AppConfigKeys::NotNotifyUpdate, true));
}

TEST_F(AppConfigTest, LastOpenFolderFallsBackToDocuments) {
  // The fallback ends in a slash, while a stored folder is returned just as it was stored.
  const std::string documents = Home() + "/";  // no XDG documents folder and no ~/Documents here
  EXPECT_EQ(GetLastOpenFolder(), documents);   // never stored

  const std::string folder = Home() + "/inputs";
  ForceDirectories(folder);
  SetLastOpenFolder(folder);
  EXPECT_EQ(ReadAppConfig("LastOpenFolder"), folder);
  EXPECT_EQ(GetLastOpenFolder(), folder);

  ::rmdir(folder.c_str());
  // The setting still names the folder; it is the check on reading that rejects it once it is gone
  // from disk.
  EXPECT_EQ(GetLastOpenFolder(), documents);  // stored folder deleted

  SetLastOpenFolder("");
  // The fallback is worked out on each call, so a Documents folder made now is picked up at once.
  ForceDirectories(Home() + "/Documents");
  EXPECT_EQ(GetLastOpenFolder(), Home() + "/Documents/");
}

TEST_F(AppConfigTest, WriteFailuresRaise) {
  // The per-user folder's name is taken by a file: conf.ini cannot be written.
  const std::string dir = ExtractFileDir(ConfFile());
  // Makes only the parent, leaving the folder's own name free to be taken by the file below.
  ForceDirectories(ExtractFileDir(dir));
  WriteWholeFile(dir, "not a folder");
  EXPECT_THROW(WriteAppConfig("Font", "Mono"), Exception);
  // Reading treats the unreachable file as one that has no such key, where writing raises.
  EXPECT_EQ(ReadAppConfig("Font"), "");
}

// The three boolean readers side by side: the INI boolean (first character
// "1"), the text-to-boolean conversion and the tolerant ReadIniBool.
TEST(BooleanReaders, TruthTable) {
  struct Row {
    const char* value;  // nullptr: the key is missing
    // Each reader has two columns, one for each default. Where they agree, the text decided; where
    // they differ, the reader fell back to the default. "Yes" is 0 and 1 under StrToBoolDef, so it
    // is not understood there, while ReadBool gives 0 both times.
    bool iniF, iniT;    // TIniFile::ReadBool with default false / true
    bool strF, strT;    // StrToBoolDef
    bool tolF, tolT;    // ReadIniBool
  };
  // "1abc" sets all three apart from a plain number: ReadBool accepts its first character,
  // StrToBoolDef rejects the text and uses the default, and ReadIniBool still reads true. "2" and
  // "-1" are true for all but ReadBool.
  const Row rows[] = {
      {"1", 1, 1, 1, 1, 1, 1},
      {"-1", 0, 0, 1, 1, 1, 1},
      {"0", 0, 0, 0, 0, 0, 0},
      {"2", 0, 0, 1, 1, 1, 1},
      {"10", 1, 1, 1, 1, 1, 1},
      {"0.5", 0, 0, 1, 1, 1, 1},
      {"True", 0, 0, 1, 1, 1, 1},
      {"TRUE", 0, 0, 1, 1, 1, 1},
      {"true", 0, 0, 1, 1, 1, 1},
      {"False", 0, 0, 0, 0, 0, 0},
      {"false", 0, 0, 0, 0, 0, 0},
      {"1abc", 1, 1, 0, 1, 1, 1},
      {"Yes", 0, 0, 0, 1, 0, 1},
      {"abc", 0, 0, 0, 1, 0, 1},
      {"", 0, 1, 0, 1, 0, 1},
      {nullptr, 0, 1, 0, 1, 0, 1},
  };
  for (const Row& r : rows) {
    // A new INI object for each row, so the nullptr row really has no key.
    TIniFile ini;
    if (r.value) ini.WriteString("S", "Flag", r.value);
    // StrToBoolDef takes a text and cannot see a missing key, so that row is tested as empty text.
    const std::string text = r.value ? r.value : "";
    const std::string label = r.value ? std::string("\"") + r.value + "\"" : "missing";
    // Written under "S" and "Flag" but read in other cases, here and below, so the lookup must
    // ignore case in section and key.
    EXPECT_EQ(ini.ReadBool("S", "flag", false), r.iniF) << label;
    EXPECT_EQ(ini.ReadBool("S", "flag", true), r.iniT) << label;
    EXPECT_EQ(StrToBoolDef(text, false), r.strF) << label;
    EXPECT_EQ(StrToBoolDef(text, true), r.strT) << label;
    EXPECT_EQ(ReadIniBool(ini, "s", "FLAG", false), r.tolF) << label;
    EXPECT_EQ(ReadIniBool(ini, "s", "FLAG", true), r.tolT) << label;
  }
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
}

TEST(SharedRegex, RegexMatch) {
  // The result is the whole first match, not a group: "x = 1" gives "x =" although the group holds
  // only "x". First means leftmost, so "12" wins over the longer "345".
  const struct { const char* text; const char* pattern; const char* expected; } cases[] = {
      {"on 2024-03-05 at", "\\d{4}-\\d{2}-\\d{2}", "2024-03-05"},
      {"abc", "x", ""},
      {"", ".*", ""},                       // empty text: always empty
      {"ABC abc", "abc", "abc"},            // case-sensitive, first match
      {"ab12 cd345", "\\d{1,5}", "12"},
      {"  word_1 ", "\\w+", "word_1"},
      {"x = 1", "^\\s*(\\w)\\s*=", "x ="},
      {"yes", "^(no|yes)$", "yes"},
      {"12:30 PM", "[0-9]+:[0-9]+\\s+(AM|PM)", "12:30 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegexMatch(c.text, c.pattern), c.expected) << c.pattern << " on " << c.text;
  EXPECT_THROW(RegexMatch("abc", "(unclosed"), Exception);
  EXPECT_EQ(RegexMatch("abc", "b"), "b");  // the engine still works after a bad pattern
}

TEST(SharedRegex, GroupHelpers) {
  // The old entry shows that the helper replaces the list rather than adding to it.
  TStringList list{"stale"};
  // Collects the first group of every match, one item for each match. Further groups are ignored:
  // the digits of "x1" and "z3" do not appear below.
  RegexMatchGroups("a=1, b=22, c=333", "(\\w)=\\d+", list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "b", "c"}));
  RegexMatchGroups("x1 y z3", "([a-z])(\\d)?", list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"x", "y", "z"}));
  RegexMatchGroups("", "(a)", list);
  EXPECT_TRUE(list.Empty());
  RegexMatchGroups("abc", "(x)", list);
  EXPECT_TRUE(list.Empty());
  RegexMatchGroups("aé", "(a?)", list);  // empty matches end the search without splitting "é"
  // The items are "a", an empty match before "é" and one at the end of the text. Stepping byte by
  // byte would add a fourth, inside the two-byte character.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "", ""}));

  list = TStringList{"stale"};
  // The counterpart of RegexMatchGroups: all groups of the first match only, so the second date is
  // left out.
  RegexSubMatches("2024-03-05 and 1999-01-02", "(\\d{4})-(\\d{2})-(\\d{2})", list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"2024", "03", "05"}));
  RegexSubMatches("ab", "(a)(x)?(b)", list);  // a group that did not take part is empty
  // The unused group keeps its place, so an item's position still equals its group number less
  // one.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "", "b"}));
  RegexSubMatches("nothing", "(\\d)", list);
  EXPECT_TRUE(list.Empty());
  // The pattern could match empty text, yet empty text gives an empty list.
  RegexSubMatches("", "(a)?", list);
  EXPECT_TRUE(list.Empty());
}

TEST(SharedRegex, EngineKeepsItsExpression) {
  // There is one engine for all callers, so whoever uses it has to set its own expression before
  // Exec.
  TRegexEngine& engine = GetRegexEngine();
  EXPECT_EQ(&engine, &GetRegexEngine());
  const TRegex& first = engine.SetExpression("(b+)");
  // Switching between expressions reuses the compiled ones.
  engine.SetExpression("c");
  // The same address comes back after the switch to "c", so the earlier compiled expression was
  // kept and the reference to it is still good.
  EXPECT_EQ(&engine.SetExpression("(b+)"), &first);
  EXPECT_TRUE(engine.Exec("abbc"));
  EXPECT_EQ(engine.Group(0), "bb");
  EXPECT_EQ(engine.Group(1), "bb");
  // The pattern has one group; a number beyond it gives an empty text, not an error.
  EXPECT_EQ(engine.Group(2), "");
  EXPECT_FALSE(engine.ExecNext());
  EXPECT_FALSE(engine.Exec("xyz"));
  // A failed Exec drops the groups of the match before it.
  EXPECT_EQ(engine.Group(0), "");

  // ExecNext walks the matches of the kept text, and "^" still means its start.
  engine.SetExpression("^a|b");
  std::string text = "abab";
  ASSERT_TRUE(engine.Exec(text));
  text = "changed";  // the engine matches its own copy
  EXPECT_EQ(engine.Groups()[0].Start, 0);
  ASSERT_TRUE(engine.ExecNext());
  EXPECT_EQ(engine.Groups()[0].Start, 1);
  ASSERT_TRUE(engine.ExecNext());
  // In "abab" the matches start at 0, 1 and 3. The "a" at 2 is passed over because "^" holds only
  // at the start of the whole text, not where the search resumes.
  EXPECT_EQ(engine.Groups()[0].Start, 3);
  EXPECT_FALSE(engine.ExecNext());
}
