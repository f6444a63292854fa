#include <gtest/gtest.h>

#include "UIniFile.h"
#include "TestSupport.h"

TEST(IniFile, RoundTripKeepsRawValuesOrderAndUnknownKeys) {
  TIniFile ini;
  ini.SetText("; head\n[Load]\nDelimiter= ,\nSome=a=b\n\n[TargetDB]\nUser=root\r\n");
  EXPECT_EQ(ini.ReadString("load", "DELIMITER"), " ,");
  EXPECT_EQ(ini.ReadString("Load", "Some"), "a=b");
  ini.WriteString("LOAD", "New", "x");
  EXPECT_EQ(ini.GetText(), "; head\r\n[Load]\r\nDelimiter= ,\r\nSome=a=b\r\nNew=x\r\n\r\n[TargetDB]\r\nUser=root\r\n");
}

TEST(IniFile, WritesReachTheFileAtOnce) {
  TTempDir dir;
  const std::string f = dir.Path() + "/a.ini";
  {
    TIniFile ini(f);
    ini.WriteString("App", "Font", "Mono");
    TIniFile other(f);
    EXPECT_EQ(other.ReadString("app", "font"), "Mono");
  }
  EXPECT_EQ(ReadWholeFile(f), "[App]\r\nFont=Mono\r\n");
}

TEST(IniFile, BoolReadsFirstCharacter) {
  TIniFile ini;
  ini.SetText("[S]\na=1\nb=True\nc=\nd=0\ne=10\n");
  EXPECT_TRUE(ini.ReadBool("S", "a", false));
  EXPECT_FALSE(ini.ReadBool("S", "b", true));
  EXPECT_TRUE(ini.ReadBool("S", "c", true));
  EXPECT_FALSE(ini.ReadBool("S", "d", true));
  EXPECT_TRUE(ini.ReadBool("S", "e", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}
