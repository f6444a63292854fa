/*
 * Checks how the import settings travel from an INI file into static state, and from there into
 * number parsers created later. Each test runs with a temporary data directory, prepares the file
 * or static values, calls Load or Save and compares the results. The settings outlive a fixture
 * because they are static, so TearDown resets them before the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "UDBImportSettings.h"
#include "ULogFileUtils.h"
#include "UNumberFormatParser.h"
#include "UPaths.h"
#include "UTextHooks.h"

namespace {

class DBImportSettings : public ::testing::Test {
protected:
  // The variable has to be set before FileName is asked for, so that the path lies in the
  // temporary directory. The folder is created here because the tests write the file directly.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", FHome.Path().c_str(), 1);
    ForceDirectories(ExtractFileDir(TDBImportSettings::FileName()));
  }
  void TearDown() override {
    TDBImportSettings::SetDefaultFieldType("");
    TDBImportSettings::SetDecimalSeparator(0);
  }
  TTempDir FHome;
  TScopedTextHooks FTextHooks;  // Load fills the number parser's separator
};

}  // namespace

TEST_F(DBImportSettings, LoadsTheFileAndFeedsTheNumberParser) {
  // Picks a separator that differs from the system's, so a match cannot come from the default. The
  // "x" after it shows that only the first character counts.
  const char other = GetDecimalSeparator() == ',' ? ';' : ',';
  WriteWholeFile(TDBImportSettings::FileName(), std::string("[DBImport]\r\nDefaultFieldType=varchar(255)\r\n"
                                                            "DecimalSeparator=") +
                                                    other + "x\r\n");
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "varchar(255)");
  EXPECT_EQ(TDBImportSettings::DecimalSeparator(), other);
  EXPECT_EQ(TNumberFormatParser().ConfiguredSeparator(), other);
  // A change made later (the settings dialog) reaches parsers made after it.
  TDBImportSettings::SetDecimalSeparator('.');
  EXPECT_EQ(TNumberFormatParser().ConfiguredSeparator(), '.');
}

TEST_F(DBImportSettings, MissingFileOrEmptySeparatorKeepsTheSystemOne) {
  // Load has to replace an old value with the empty default, not keep it.
  TDBImportSettings::SetDefaultFieldType("stale");
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "");
  EXPECT_EQ(TDBImportSettings::DecimalSeparator(), GetDecimalSeparator());

  WriteWholeFile(TDBImportSettings::FileName(), "[DBImport]\r\nDecimalSeparator=\r\n");
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DecimalSeparator(), GetDecimalSeparator());
  EXPECT_EQ(TNumberFormatParser().ConfiguredSeparator(), GetDecimalSeparator());
}

TEST_F(DBImportSettings, SaveWritesBothKeysAndKeepsOtherSections) {
  const std::string file = TDBImportSettings::FileName();
  WriteWholeFile(file, "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
  TDBImportSettings::SetDefaultFieldType("text");
  TDBImportSettings::SetDecimalSeparator(',');
  TDBImportSettings::Save();
  EXPECT_EQ(ReadWholeFile(file),
            "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n[DBImport]\r\nDefaultFieldType=text\r\nDecimalSeparator=,\r\n");
  EXPECT_EQ(ReadWholeFile(file + ".bak"), "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
  // Changes the value in memory so that the comma seen after Load can only come from the file.
  TDBImportSettings::SetDecimalSeparator('.');
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DecimalSeparator(), ',');
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "text");
}
