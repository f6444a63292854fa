/*
 * Checks what the database reader base derives from its settings alone: the description, the
 * counts before any row is read and the path of the file for rejected rows. A stub fills in the
 * driver calls with empty bodies, so the tests need no database. Each case builds a fresh reader,
 * sets its properties and then asks.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "UDBReader.h"
#include "ULogFileUtils.h"

namespace {

// The database-side base with the driver's part left out.
class TBareDBReader : public TDBReader {
public:
  void Open() override {}
  void Close() override {}
  void GotoIndex(int64_t) override {}
  bool HasNext() override { return false; }
  void Next() override {}
  std::string GetFieldName(int i) override { return FFieldNames[i]; }
  std::string_view GetValue(int) override { return {}; }
  void SetReadBuffer(int rows) override { FBuffer = rows; }
  int GetReadBuffer() override { return FBuffer; }
  int FBuffer = 50;
};

}  // namespace

TEST(DBReader, DescriptionNamesTableOrShortenedQuery) {
  const std::string query256 = "select " + std::string(249, 'x');
  // 7 + 240 + 10 makes 257 characters, one more than the 256 that are still shown whole. Of the
  // longer query the first 40 (select, a blank, 33 x) and the last 20 stay; the digits prove that
  // the tail comes from the very end.
  const std::string query257 = "select " + std::string(240, 'x') + "0123456789";
  struct TCase {
    std::string Kind, Schema, Table, Sql, Expected;
  };
  const TCase cases[] = {
      {"Table", "shop", "Orders", "", "From Table: shop.Orders"},
      {"Table", "", "Orders", "", "From Table: Orders"},
      {"Query", "shop", "Orders", "select 1", "From Query: select 1"},
      {"Query", "", "", query256, "From Query: " + query256},
      {"Query", "", "", query257,
       "From Query: select " + std::string(33, 'x') + "   ......   " + std::string(10, 'x') + "0123456789"},
  };
  for (const TCase& c : cases) {
    TBareDBReader reader;
    reader.SetSourceKind(c.Kind);
    reader.SetSchema(c.Schema);
    reader.SetTableName(c.Table);
    reader.SetSql(c.Sql);
    EXPECT_EQ(reader.GetDescription(), c.Expected);
  }
}

TEST(DBReader, StartsWithHeaderAndNoRecords) {
  TBareDBReader reader;
  EXPECT_TRUE(reader.GetHasHeader());
  EXPECT_EQ(reader.GetRecordCount(), 0);
  EXPECT_EQ(reader.GetColumnCount(), 0);
}

TEST(DBReader, RejectedRowsFileLiesInThePerUserFolder) {
  TTempDir dir;
  // Must be set before GetAppDataDir is asked, or the paths would not begin with the temporary
  // folder.
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  TBareDBReader reader;
  reader.SetTableName("Orders");
  EXPECT_EQ(reader.GetBadFileName(), GetAppDataDir() + "orders_bad.csv");
  reader.SetTableName("");
  EXPECT_EQ(reader.GetBadFileName(), GetAppDataDir() + "_bad.csv");
  EXPECT_EQ(GetAppDataDir().rfind(dir.Path(), 0), 0u);
  unsetenv("XDG_DATA_HOME");
}
