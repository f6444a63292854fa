// The database reader against the two live kinds, MariaDB and SQLite: it
// streams a large table with memory that stays flat, counts records by the
// rules of each dialect, and moves to a record without ever running past the
// end of the data.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer run-time, which keeps the heap in such a build.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "DatabaseTestConnection.h"
#include "TestSupport.h"
#include "UDBConvertObjectFactory.h"
#include "UDBImportSettings.h"
#include "UDBReadSettings.h"
#include "UPaths.h"
#include "UUniDBReader.h"
#include "UUniQuery.h"

namespace {

// Bytes the process holds on its heap now, C and C++ allocations alike (the
// client libraries allocate with malloc).
int64_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
#endif
}

constexpr int64_t KRows = 100000;

// A connection of one live kind, with the table t (id, name) of KRows rows.
class TLiveDb {
public:
  virtual ~TLiveDb() = default;
  virtual TUniConnection& Connection() = 0;
  // 190 characters: with its number, every row's text is about 200 bytes
  // and the table holds some 20 MB.
  virtual std::string Padding() const = 0;
  void Fill() {
    Connection().ExecSQL("create table t (id integer primary key, name varchar(250))");
    Connection().ExecSQL(
        "insert into t (id, name) with recursive seq(n) as (select 1 union all select n + 1 from seq where n < " +
        std::to_string(KRows) + ") select n, " + Padding() + " || n from seq");
  }
};

class TLiveMySQL : public TLiveDb {
public:
  TLiveMySQL() : FDb("reader") {
    FDb.Connection().ExecSQL("set session sql_mode = concat(@@sql_mode, ',PIPES_AS_CONCAT')");
    FDb.Connection().ExecSQL("set session max_recursive_iterations = 1000000");
  }
  TUniConnection& Connection() override { return FDb.Connection(); }
  std::string Padding() const override { return "repeat('x', 190)"; }

private:
  TScratchMySQL FDb;
};

class TLiveSQLite : public TLiveDb {
public:
  TLiveSQLite() {
    FConnection.SetProviderName("SQLite");
    FConnection.SetDatabase(FDir.File("reader.db"));
    FConnection.Connect();
  }
  TUniConnection& Connection() override { return FConnection; }
  std::string Padding() const override { return "hex(zeroblob(95))"; }

private:
  TTempDir FDir;
  TUniConnection FConnection;
};

class UniDBReader : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    if (GetParam() == "MySQL") {
      REQUIRE_TEST_DB();
      FDb = std::make_unique<TLiveMySQL>();
    } else {
      FDb = std::make_unique<TLiveSQLite>();
    }
    FDb->Fill();
    FFactory.SetConnection(&FDb->Connection());
  }
  std::unique_ptr<TUniDBReader> NewReader(const std::string& sql, const std::string& kind = "Table") {
    std::unique_ptr<TDataReader> r = FFactory.CreateReaderWithBuffer(500);
    auto* reader = dynamic_cast<TUniDBReader*>(r.get());
    EXPECT_TRUE(reader);
    r.release();
    std::unique_ptr<TUniDBReader> own(reader);
    own->SetSourceKind(kind);
    own->SetTableName("t");
    own->SetSql(sql);
    return own;
  }
  std::unique_ptr<TLiveDb> FDb;
  TDBConvertObjectFactory FFactory;
};

}  // namespace

TEST_P(UniDBReader, StreamsAHundredThousandRowsWithFlatMemory) {
  auto reader = NewReader("select id, name from t order by id");
  EXPECT_EQ(reader->GetReadBuffer(), 500);
  // Measured from before the result opens: a client that held the whole
  // result would have grown by the data at once.
  const int64_t base = HeapBytes();
  reader->Open();
  EXPECT_EQ(reader->GetRecordCount(), KRows);
  ASSERT_EQ(reader->GetColumnCount(), 2);
  EXPECT_EQ(reader->GetFieldName(1), "name");
  int64_t peakFirstHalf = 0, peakSecondHalf = 0, bytes = 0, rows = 0;
  bool ordered = true;
  while (reader->HasNext()) {
    reader->Next();
    ++rows;
    bytes += static_cast<int64_t>(reader->GetValue(1).size());
    ordered = ordered && reader->GetValue(0) == std::to_string(rows);
    if (rows % 1000 == 0) {
      const int64_t growth = HeapBytes() - base;
      int64_t& peak = rows <= KRows / 2 ? peakFirstHalf : peakSecondHalf;
      peak = std::max(peak, growth);
    }
  }
  EXPECT_EQ(rows, KRows);
  EXPECT_EQ(reader->GetRecordIndex(), KRows);
  EXPECT_TRUE(ordered);
  EXPECT_GT(bytes, 19'000'000);
  // Far below the data read, and nothing more in the second half than in
  // the first.
  EXPECT_LT(std::max(peakFirstHalf, peakSecondHalf), 4'000'000) << GetParam();
  std::printf("%s: heap growth while reading %lld bytes: first half %lld, second half %lld\n", GetParam().c_str(),
              static_cast<long long>(bytes), static_cast<long long>(peakFirstHalf),
              static_cast<long long>(peakSecondHalf));
  EXPECT_LT(peakSecondHalf - peakFirstHalf, 512 * 1024) << GetParam();
  reader->Close();
  EXPECT_EQ(reader->GetRecordCount(), 0);
  EXPECT_EQ(reader->GetColumnCount(), 0);
}

// The measure sees what the client library holds: a result read whole by
// the client grows the heap by about the data.
TEST(UniDBReaderHeap, AResultHeldByTheClientShowsInTheMeasure) {
  REQUIRE_TEST_DB();
  TLiveMySQL db;
  db.Fill();
  TUniQuery q(&db.Connection());
  q.SetUniDirectional(false);
  q.SetSQL("select id, name from t");
  const int64_t base = HeapBytes();
  q.Open();
  EXPECT_GT(HeapBytes() - base, 15'000'000);
}

TEST_P(UniDBReader, CountsByTheDialectsRules) {
  struct TCase {
    std::string Sql;
    int64_t Count;
    int64_t Rows;
  };
  const TCase cases[] = {
      // One select: the platform counts.
      {"select id from t where id <= 25", 25, 25},
      // Two selects: MySQL counts with a statement of its own; SQLite lets
      // the platform count.
      {"select id from (select id from t where id > 99990) x", 10, 10},
      // A comment at the end stays out of the count statement.
      {"select id from t where id <= 7 -- the first seven", 7, 7},
      // A count statement that fails (MySQL: a derived table may not hold
      // two columns of one name; SQLite takes them): the count is unknown
      // and the rows are all read.
      {"select id, id from t where id <= 7", GetParam() == "MySQL" ? -1 : 7, 7},
  };
  for (const TCase& c : cases) {
    auto reader = NewReader(c.Sql, "Query");
    reader->Open();
    EXPECT_EQ(reader->GetRecordCount(), c.Count) << c.Sql;
    int64_t rows = 0;
    while (reader->HasNext()) {
      reader->Next();
      ++rows;
    }
    EXPECT_EQ(rows, c.Rows) << c.Sql;
    reader->Close();
  }
}

TEST_P(UniDBReader, GotoIndexAtStartMiddleEndAndPastTheEnd) {
  struct TCase {
    int64_t Goto;
    int64_t IndexAfter;
    const char* NextId;  // the id the next record has, or "" at the end
  };
  const TCase cases[] = {
      {0, 0, "1"}, {1, 1, "2"}, {50000, 50000, "50001"}, {KRows - 1, KRows - 1, "100000"},
      {KRows, KRows, ""}, {KRows + 5, KRows, ""},
  };
  for (const TCase& c : cases) {
    auto reader = NewReader("select id from t order by id");
    reader->Open();
    reader->GotoIndex(c.Goto);
    EXPECT_EQ(reader->GetRecordIndex(), c.IndexAfter) << c.Goto;
    if (*c.NextId) {
      ASSERT_TRUE(reader->HasNext()) << c.Goto;
      reader->Next();
      EXPECT_EQ(reader->GetValue(0), c.NextId) << c.Goto;
    } else {
      EXPECT_FALSE(reader->HasNext()) << c.Goto;
    }
    reader->Close();
  }
  // An index already behind the reader stops at once.
  auto reader = NewReader("select id from t order by id");
  reader->Open();
  reader->GotoIndex(20);
  reader->GotoIndex(10);
  EXPECT_EQ(reader->GetRecordIndex(), 20);
  reader->Next();
  EXPECT_EQ(reader->GetValue(0), "21");
  reader->Close();
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(0); }), "Query is not active");
  auto empty = NewReader("select id from t where id < 0");
  empty->Open();
  EXPECT_EQ(empty->GetRecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { empty->GotoIndex(0); }), "Query is end");
  empty->GotoIndex(3);  // ends at once on no data
  EXPECT_EQ(empty->GetRecordIndex(), 0);
}

TEST_P(UniDBReader, SamplesTablesWithTheDialectsRowLimitAndQueriesAsWritten) {
  auto table = NewReader("select * from t");
  table->OpenFirst(10);
  EXPECT_EQ(table->GetRecordCount(), 10);
  int rows = 0;
  while (table->HasNext()) {
    table->Next();
    ++rows;
  }
  EXPECT_EQ(rows, 10);
  // The sample does not change the text a later run reads.
  EXPECT_EQ(table->Sql(), "select * from t");
  table->Close();
  table->Open();
  EXPECT_EQ(table->GetRecordCount(), KRows);
  table->Close();

  auto query = NewReader("select id from t where id <= 30", "Query");
  query->OpenFirst(10);
  EXPECT_EQ(query->GetRecordCount(), 30);
  query->Close();

  // A text that does not begin with "select" runs as a script; its last
  // select gives the rows.
  auto script = NewReader(" select id from t where id <= 3", "Query");
  script->Open();
  rows = 0;
  while (script->HasNext()) {
    script->Next();
    ++rows;
  }
  EXPECT_EQ(rows, 3);
  script->Close();

  auto bad = NewReader("select nothing from nowhere");
  EXPECT_THROW(bad->Open(), Exception);
  EXPECT_THROW(bad->OpenFirst(10), Exception);
}

INSTANTIATE_TEST_SUITE_P(LiveKinds, UniDBReader, ::testing::Values("MySQL", "SQLite"));

TEST(DBReadSettings, ReadBufferFromConfigIni) {
  TTempDir home;
  ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  const std::string file = TDBImportSettings::FileName();
  ForceDirectories(ExtractFileDir(file));
  struct TCase {
    const char* Ini;
    int Setting;
    int Rows;  // what a new reader gets
  };
  const TCase cases[] = {
      {nullptr, 50, 50},
      {"[DBRead]\r\nReadBuffer=500\r\n", 500, 500},
      {"[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=200\r\n", 200, 200},
      {"[Unload]\r\nReadBuffer=300\r\n", 300, 300},
      {"[DBRead]\r\nReadBuffer=70000\r\n", 70000, 50},
      {"[DBRead]\r\nReadBuffer=0\r\n", 0, 50},
      {"[DBRead]\r\nReadBuffer=65535\r\n", 65535, 65535},
      {"[DBRead]\r\nReadBuffer=lots\r\n", 50, 50},
  };
  for (const TCase& c : cases) {
    if (c.Ini)
      WriteWholeFile(file, c.Ini);
    else
      std::remove(file.c_str());
    TDBReadSettings::Load();
    EXPECT_EQ(TDBReadSettings::DBReadBuffer(), c.Setting) << (c.Ini ? c.Ini : "no file");
    TDBConvertObjectFactory f;
    auto reader = f.CreateReaderWithBuffer(TDBReadSettings::DBReadBuffer());
    EXPECT_EQ(dynamic_cast<TUniDBReader&>(*reader).GetReadBuffer(), c.Rows);
  }
  TDBReadSettings::SetDBReadBuffer(50);
  ::unsetenv("XDG_DATA_HOME");
}

// A DBF query with a where clause fetches the most rows per round trip (the
// DBF engine has no live connection here: the open fails after the rule).
TEST(UniDBReaderRules, DBFQueriesWithAWhereFetchTheMostRows) {
  TUniConnection dbf;
  dbf.SetProviderName("DBF");
  for (const char* sql : {"select * from t WHERE a=1", "select * from t"}) {
    TUniDBReader reader;
    reader.SetConnection(&dbf);
    reader.SetSql(sql);
    EXPECT_THROW(reader.Open(), Exception);
    EXPECT_EQ(reader.GetReadBuffer(), std::string(sql).find("WHERE") != std::string::npos ? 65535 : 50) << sql;
  }
}
