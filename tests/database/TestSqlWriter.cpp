#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <vector>

#include "DatabaseTestConnection.h"
#include "TestSupport.h"
#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UDateFormatParser.h"
#include "UPaths.h"
#include "USqlWriter.h"
#include "USysUtils.h"
#include "UTableDestOptions.h"
#include "UTableStruct.h"

namespace {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// Structures of kind "MySQL" get the MySQL date parser, as at start-up.
class TMysqlParsers {
public:
  TMysqlParsers() {
    SetDateFormatParserFactory(
        [](const std::string& kind) { return TDBConvertObjectFactory::CreateDateFormatParser(kind); });
  }
  ~TMysqlParsers() { SetDateFormatParserFactory(nullptr); }
};

// UTF-16 of a text made of characters below U+0800 (enough for the fixtures).
std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    if (c >= 0xC0) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      i += 2;
    } else {
      ++i;
    }
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

void WriteRows(TSqlWriter& w, const std::vector<std::vector<std::string>>& rows) {
  w.BeforeWork();
  for (const auto& row : rows) {
    w.NewRow();
    for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
    w.Write();
  }
  w.AfterWork();
}

// A MySQL table t (id int, name varchar(20), born date) described by hand.
class SqlWriter : public ::testing::Test {
protected:
  void SetUp() override {
    FStruct.SetDBType("MySQL");
    FStruct.Reset();
    FStruct.TableName = "t";
    FStruct.FieldNames = {"id", "name", "born"};
    FStruct.DBFieldNames = FStruct.FieldNames;
    FStruct.FieldTypes = {{"id", TFieldType::ftInteger}, {"name", TFieldType::ftString}, {"born", TFieldType::ftDate}};
    FStruct.FieldDBTypes = {"id=int(11)", "name=varchar(20)", "born=date"};
    FStruct.DateFormats = {"born=yyyy-mm-dd"};
    FStruct.NullIfs = {"name=N/A"};
  }
  std::string Write(const std::string& loadType, const std::string& encoding,
                    const std::vector<std::vector<std::string>>& rows) {
    FStruct.LoadType = loadType;
    TSqlWriter w;
    w.SetFileName(FDir.File("out.sql"));
    w.SetEncoding(encoding);
    w.SetTableStruct(&FStruct);
    WriteRows(w, rows);
    return ReadWholeFile(FDir.File("out.sql"));
  }

  TMysqlParsers FParsers;
  TTempDir FDir;
  TTableStruct FStruct;
};

const char* const kInsertHead = "insert into `t` (`id`,`name`,`born`) \r\n  values (";

}  // namespace

TEST_F(SqlWriter, OutputPerEncodingIsByteExact) {
  const std::vector<std::vector<std::string>> rows = {{"1", "O'Brien é", "2024-01-05"}, {"2", "N/A", ""}};
  const std::string text = std::string("delete from `t`;\r\n") + kInsertHead +
                           "1,'O\\'Brien é',str_to_date('2024-01-05','%Y-%m-%d')) ;\r\n" + kInsertHead +
                           "2,null,null) ;\r\n";
  struct TCase {
    const char* Encoding;
    std::string Expected;
  };
  const TCase cases[] = {
      {"ANSI", text},
      {"UTF-8", text},
      {"", text},
      {"UTF-8 + BOM", "\xEF\xBB\xBF" + text},
      {"Unicode", "\xFF\xFE" + Utf16(text, false)},
      {"Unicode Big Endian", "\xFE\xFF" + Utf16(text, true)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Encoding);
    EXPECT_EQ(Write("Replace", c.Encoding, rows), c.Expected);
  }
}

TEST_F(SqlWriter, DeleteComesFirstOnlyForReplace) {
  const std::vector<std::vector<std::string>> none;
  EXPECT_EQ(Write("Replace", "UTF-8 + BOM", none), "\xEF\xBB\xBF" "delete from `t`;\r\n");
  EXPECT_EQ(Write("rEPLACE", "UTF-8", none), "delete from `t`;\r\n");
  EXPECT_EQ(Write("Append", "UTF-8 + BOM", none), "\xEF\xBB\xBF");
  EXPECT_EQ(Write("Append", "UTF-8", {{"7", "x", "2024-02-29"}}),
            std::string(kInsertHead) + "7,'x',str_to_date('2024-02-29','%Y-%m-%d')) ;\r\n");
  // The file it replaced is kept once as ".bak".
  EXPECT_EQ(ReadWholeFile(FDir.File("out.sql.bak")), "\xEF\xBB\xBF");
}

TEST_F(SqlWriter, RefusesWhatWouldWriteAWrongScript) {
  TSqlWriter w;
  w.SetFileName(FDir.File("x.sql"));
  w.SetEncoding("UTF-16");
  w.SetTableStruct(&FStruct);
  EXPECT_EQ(ErrorOf([&] { w.BeforeWork(); }), "Unknown SQL file encoding \"UTF-16\".");
  FStruct.FieldNames.Clear();
  w.SetEncoding("UTF-8");
  w.SetTableStruct(&FStruct);
  EXPECT_EQ(ErrorOf([&] { w.BeforeWork(); }), "FieldNames is not init.");
  EXPECT_FALSE(FileExists(FDir.File("x.sql")));
  EXPECT_EQ(w.GetDescription(), "To File: " + FDir.File("x.sql"));
  EXPECT_FALSE(w.IsBatchWriter());
  EXPECT_TRUE(w.NeedSourceSample());
}
