/*
 * Checks how INI text is parsed, looked up and written back. Some tests stay in memory, passing
 * text in with SetText and out with GetText; the others give a path, write through one object and
 * then read the file's bytes or open a second object to see what reached the disk. The same rules
 * run through them: names match without regard to case, values stay raw, lines not written to keep
 * their order, and saved lines end with CR LF.
 */
#include <gtest/gtest.h>

#include "UIniFile.h"
#include "TestSupport.h"
#include "USysUtils.h"

#include <string>
#include <vector>

TEST(IniFile, RoundTripKeepsRawValuesOrderAndUnknownKeys) {
  TIniFile ini;
  ini.SetText("; head\n[Load]\nDelimiter= ,\nSome=a=b\n\n[TargetDB]\nUser=root\r\n");
  EXPECT_EQ(ini.ReadString("load", "DELIMITER"), " ,");
  EXPECT_EQ(ini.ReadString("Load", "Some"), "a=b");
  ini.WriteString("LOAD", "New", "x");
  // The new key goes after the last key of its section, before the blank line that parts it from
  // the next. The section keeps its spelling "[Load]" though it was written to as "LOAD".
  EXPECT_EQ(ini.GetText(), "; head\r\n[Load]\r\nDelimiter= ,\r\nSome=a=b\r\nNew=x\r\n\r\n[TargetDB]\r\nUser=root\r\n");
}

TEST(IniFile, WritesReachTheFileAtOnce) {
  TTempDir dir;
  const std::string f = dir.Path() + "/a.ini";
  {
    TIniFile ini(f);
    ini.WriteString("App", "Font", "Mono");
    // Opened while the first object still lives, so the write cannot have waited for its
    // destructor.
    TIniFile other(f);
    EXPECT_EQ(other.ReadString("app", "font"), "Mono");
  }
  EXPECT_EQ(ReadWholeFile(f), "[App]\r\nFont=Mono\r\n");
}

TEST(IniFile, BoolReadsFirstCharacter) {
  TIniFile ini;
  ini.SetText("[S]\na=1\nb=True\nc=\nd=0\ne=10\n");
  EXPECT_TRUE(ini.ReadBool("S", "a", false));
  // "True" does not start with "1" and reads as false, even against a default of true. An empty
  // value gives the default, and "10" counts as true.
  EXPECT_FALSE(ini.ReadBool("S", "b", true));
  EXPECT_TRUE(ini.ReadBool("S", "c", true));
  EXPECT_FALSE(ini.ReadBool("S", "d", true));
  EXPECT_TRUE(ini.ReadBool("S", "e", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

TEST(IniFile, FileRoundTripKeepsRawValuesAndLooksUpWithoutCase) {
  TTempDir dir;
  const std::string f = dir.File("s.ini");
  const struct { const char* key; const char* value; } values[] = {
      {"Blanks", "  a b  "},
      {"Quoted", "\"x\""},
      {"Single", "'y'"},
      {"Equals", "a=b==c"},
      {"Semicolon", "v;not a comment"},
      {"Backslash", "C:\\tmp\\x"},
      {"Empty", ""},
      {"Utf8", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Brackets", "[not a section]"},
  };
  {
    TIniFile ini(f);
    for (const auto& v : values) ini.WriteString("Sec", v.key, v.value);
  }
  // A fresh object, so the values come from the file and not from the writer's memory.
  const TIniFile back(f);
  for (const auto& v : values) {
    EXPECT_EQ(back.ReadString("SEC", v.key, "default"), v.value) << v.key;
    EXPECT_EQ(back.ReadString("sec", LowerCase(v.key), "default"), v.value) << v.key;
  }
  EXPECT_TRUE(back.ValueExists("sec", "empty"));
  EXPECT_EQ(back.ReadString("Sec", "Missing", "default"), "default");
  EXPECT_EQ(back.ReadString("Other", "Blanks", "default"), "default");
  const std::string text = ReadWholeFile(f);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // every line ends with CR LF
  // 17 characters: 7 for the section line, 7 for "Blanks=" and 3 for the value's start, whose
  // leading blanks are stored without quotes.
  EXPECT_EQ(text.substr(0, 17), "[Sec]\r\nBlanks=  a");
}

TEST(IniFile, ReadsAnyLineEndAndByteOrderMark) {
  const char* texts[] = {
      "[A]\r\nk=v\r\nn=1\r\n",
      "[A]\nk=v\nn=1",
      "[A]\rk=v\rn=1\r",
      "\xEF\xBB\xBF[A]\nk=v\nn=1\n",
      "  [A]  \n  k =v\nn=1\n",  // blanks around section names and keys go, the value stays raw
  };
  for (const char* t : texts) {
    TIniFile ini;
    ini.SetText(t);
    EXPECT_EQ(ini.ReadString("a", "K"), "v") << t;
    EXPECT_EQ(ini.ReadInteger("A", "n", 0), 1) << t;
    // Exactly one section, named "A": neither the byte order mark nor the blanks became part of
    // its name.
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"A"}) << t;
  }
}

TEST(IniFile, OpeningAFileNeverRewritesIt) {
  TTempDir dir;
  const std::string f = dir.File("s.ini");
  // The mark and the bare LF ends make a rewrite visible, since saving uses CR LF.
  const std::string original = "\xEF\xBB\xBF; from elsewhere\n[App]\nFont=Mono\n";
  WriteWholeFile(f, original);
  const TIniFile ini(f);
  EXPECT_EQ(ini.ReadString("App", "Font"), "Mono");
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadWholeFile(f), original);
}

TEST(IniFile, UnknownSectionsKeysAndCommentsSurviveAWrite) {
  TTempDir dir;
  const std::string f = dir.File("s.ini");
  WriteWholeFile(f, "; top\n[One]\na=1\n; note\nFuture=x\n\n[Two]\nb=2\n");
  {
    TIniFile ini(f);
    // The value changes in place, and the key keeps the spelling "a" found in the file.
    ini.WriteString("one", "A", "9");
    ini.WriteString("Three", "c", "3");
    // Removing the last key leaves the empty section header standing.
    ini.DeleteKey("TWO", "B");
  }
  EXPECT_EQ(ReadWholeFile(f), "; top\r\n[One]\r\na=9\r\n; note\r\nFuture=x\r\n\r\n[Two]\r\n[Three]\r\nc=3\r\n");
}

TEST(IniFile, WritesThatWouldCorruptTheFileRaise) {
  TTempDir dir;
  const std::string f = dir.File("s.ini");
  TIniFile ini(f);
  ini.WriteString("S", "Desc", "one line");
  const struct { const char* section; const char* key; const char* value; } bad[] = {
      {"S", "Desc", "two\r\nlines"},  // a raw value cannot span lines
      {"S", "Desc", "two\nlines"},
      {"S", "Desc", "two\rlines"},
      {"S", "a=b", "v"},               // the key would end at the "="
      {"S", "", "v"},
      {"S", "; k", "v"},               // would read back as a comment
      {"S", "[k", "v]"},               // would read back as a section
      {"S\nT", "k", "v"},
  };
  for (const auto& b : bad) EXPECT_THROW(ini.WriteString(b.section, b.key, b.value), Exception) << b.key;
  // The refused writes left no trace: the earlier value stands, and no part of a bad entry was
  // saved.
  EXPECT_EQ(ReadWholeFile(f), "[S]\r\nDesc=one line\r\n");
}
