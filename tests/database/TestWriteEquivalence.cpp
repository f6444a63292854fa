// Randomized equivalence of the MySQL writer's Append methods: one file with
// faults of every kind (keys repeated near and far, unique codes repeated,
// values strict mode refuses, missing parents, a row larger than a
// statement may be) is loaded with array-bound batches and with the bulk
// loader, each on three sessions and on one, and row by row. Every method
// must end with the same table (on a table that numbers its rows by an
// auto-increment column, in the same order: that of the file) and reject
// the same rows as row by row, the
// rows the server refused in the same order (a batch writer writes a row
// whose value is refused when set to the rejected-rows file at once, ahead
// of earlier rows its batches refuse later), and row by row must match a
// model of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <unordered_map>
#include <vector>

#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "UMysqlWriter.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniConnection.h"
#include "UUniQuery.h"
#include "WriterTestRuns.h"

namespace {

using WriterTestRuns::BadLine;
using WriterTestRuns::TRow;
using WriterTestRuns::TRows;
using WriterTestRuns::TRunResult;

// The server's packet limit while the test runs: a batch of a thousand rows
// fits, a row with a memo of kOversized bytes does not.
constexpr int64_t kPacketLimit = 512 * 1024;
constexpr size_t kOversized = 600 * 1000;
constexpr size_t kBig = 400 * 1000;  // fits alone, but not with a full batch beside it

// Drives a writer from BeforeWork to AfterWork the way the record loop does
// (see WriterTestRuns); a failed AfterWork counts as a failed write.
TRunResult RunRows(TDataWriter& w, const TRows& rows) {
  WriterTestRuns::TRunWay way;
  way.AfterWorkRejects = true;
  return WriterTestRuns::RunRows(w, rows, way);
}

// A file of rows for t(id, code, kind, amount, note, pid, memo) with faults,
// what each row holds of them, and the rows the table must end with.
struct TFile {
  TRows Rows;
  std::vector<std::string> Tags;      // per row: its faults, "" for none
  std::vector<std::string> Table;     // the table's rows as Load reads them back, by id
  std::vector<std::string> InFileOrder;  // the same rows in the order of the file
  std::vector<int64_t> Rejected;      // the rows rejected, in row order
};

// One row of the table as Load reads it back: a memo longer than 40
// characters by its length and head.
std::string TableLine(const TRow& row) {
  std::string s;
  for (size_t i = 0; i < row.size(); ++i) {
    std::string v = row[i].value_or("NULL");
    if (i == 6 && v.size() > 40) v = "len" + IntToStr(static_cast<int64_t>(v.size())) + ":" + v.substr(0, 12);
    s += v + "|";
  }
  return s;
}

TFile Generate(uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int64_t n) { return static_cast<int64_t>(rng() % static_cast<uint64_t>(n)); };
  auto chance = [&](int perMille) { return pick(1000) < perMille; };
  auto oneOf = [&](std::initializer_list<const char*> texts) {
    return std::string(*(texts.begin() + pick(static_cast<int64_t>(texts.size()))));
  };
  TFile f;
  const int64_t n = 1500 + pick(3501);
  std::vector<bool> good(static_cast<size_t>(n), true);
  // Faults come in stretches of 700 rows, half of them without any: some
  // batches and portions fail, others beside them do not.
  bool quiet = false;
  auto faulty = [&](int perMille) { return !quiet && chance(perMille); };
  for (int64_t i = 0; i < n; ++i) {
    if (i % 700 == 0) quiet = pick(2) == 0;
    std::string tags;
    auto fault = [&](const char* tag, bool badValue) {
      tags += std::string(tags.empty() ? "" : " ") + tag;
      if (badValue) good[static_cast<size_t>(i)] = false;
    };
    const std::string number = IntToStr(i);
    TRow row(7);
    row[0] = IntToStr(i + 1);
    if (i >= 8 && faulty(15)) {
      row[0] = f.Rows[static_cast<size_t>(i - 1 - pick(8))][0];
      fault("dup-id-near", false);
    } else if (i >= 1000 && faulty(10)) {
      row[0] = f.Rows[static_cast<size_t>(i - 1000 - pick(std::min<int64_t>(2001, i - 999)))][0];
      fault("dup-id-far", false);
    }
    if (!chance(200)) row[1] = "c" + number;
    if (i > 0 && faulty(15)) {
      const auto& earlier = f.Rows[static_cast<size_t>(i - 1 - pick(std::min<int64_t>(i, 3000)))][1];
      if (earlier) {
        row[1] = earlier;
        fault("dup-code", false);
      }
    }
    row[2] = oneOf({"a", "b", "c"});
    if (faulty(10)) {
      row[2] = oneOf({"d", "ab", "z"});
      fault("bad-kind", true);
    }
    const int64_t cents = chance(100) ? pick(100000) : pick(100000000);
    const bool negative = cents != 0 && chance(200);
    row[3] = (negative ? "-" : "") + IntToStr(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
             IntToStr(cents % 100);
    if (faulty(8)) {
      row[3] = oneOf({"1000000.00", "-1000000", "12345678.9"});
      fault("amount-range", true);
    } else if (faulty(8)) {
      row[3] = oneOf({"x1", "abc", "12abc"});
      fault("amount-text", true);
    }
    row[4] = "r" + number;
    if (faulty(10)) {
      row[4] = "r" + number + "-" + std::string(20, 'x');
      fault("long-note", true);
    }
    if (!chance(150)) row[5] = IntToStr(1 + pick(50));
    if (faulty(12)) {
      row[5] = IntToStr(51 + pick(20));
      fault("missing-parent", true);
    }
    if (!chance(400)) row[6] = "m" + number;
    f.Rows.push_back(std::move(row));
    f.Tags.push_back(tags);
  }
  // Two of three files get a row too large for a statement, and two of
  // three a large row that fits alone.
  const int64_t oversized = pick(3) ? pick(n) : -1;
  const int64_t big = pick(3) ? pick(n) : -1;
  for (const auto& [row, size, tag] :
       {std::tuple{oversized, kOversized, "oversized"}, std::tuple{big, kBig, "big"}}) {
    if (row < 0 || (row == oversized && size == kBig)) continue;
    std::string memo = "m" + IntToStr(row) + "-";
    memo.resize(size, static_cast<char>('a' + row % 26));
    f.Rows[static_cast<size_t>(row)][6] = memo;
    std::string& tags = f.Tags[static_cast<size_t>(row)];
    tags += std::string(tags.empty() ? "" : " ") + tag;
    if (size == kOversized) good[static_cast<size_t>(row)] = false;
  }
  // Row by row: a row with good values is stored unless a stored row has
  // its key or its code.
  std::set<std::string> ids, codes;
  std::map<int64_t, std::string> table;
  for (int64_t i = 0; i < n; ++i) {
    const TRow& row = f.Rows[static_cast<size_t>(i)];
    if (!good[static_cast<size_t>(i)] || ids.count(*row[0]) || (row[1] && codes.count(*row[1]))) {
      f.Rejected.push_back(i);
      continue;
    }
    ids.insert(*row[0]);
    if (row[1]) codes.insert(*row[1]);
    table[StrToInt64Def(*row[0], 0)] = TableLine(row);
    f.InFileOrder.push_back(TableLine(row));
  }
  for (auto& [id, line] : table) f.Table.push_back(line);
  return f;
}

// What one load left: the table, the rejected rows by their number in the
// file (-1: a rejected line that is no row of the file), the counts.
struct TOutcome {
  std::vector<std::string> Table;
  std::vector<int64_t> Rejected;
  std::vector<std::string> Unknown;  // the heads of rejected lines that are no row
  std::set<int64_t> OnTheSpot;       // see TRunResult
  int64_t ErrorRows = 0;
  std::string Failure;               // a load that raised what the record loop does not take
};

std::string Head(const std::string& s, size_t n = 100) { return s.size() <= n ? s : s.substr(0, n) + "..."; }

std::string Describe(const TFile& f, int64_t row) {
  if (row < 0 || row >= static_cast<int64_t>(f.Rows.size())) return "row ?";
  const TRow& r = f.Rows[static_cast<size_t>(row)];
  std::string s = "row " + IntToStr(row) + " id=" + *r[0] + " code=" + r[1].value_or("NULL");
  const std::string& tags = f.Tags[static_cast<size_t>(row)];
  return s + (tags.empty() ? "" : " [" + tags + "]");
}

// Up to five lines on either side of a difference of two sorted lists.
template <class T, class Show>
std::string SortedDiff(std::vector<T> a, std::vector<T> b, const std::string& aName, const std::string& bName,
                       Show show) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<T> onlyA, onlyB;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
  std::string s;
  auto list = [&](const std::vector<T>& only, const std::string& name) {
    if (only.empty()) return;
    s += "    only " + name + " (" + IntToStr(static_cast<int64_t>(only.size())) + "):\n";
    for (size_t i = 0; i < only.size() && i < 5; ++i) s += "      " + show(only[i]) + "\n";
  };
  list(onlyA, aName);
  list(onlyB, bName);
  return s;
}

// The differences of a load from what it should have left, "" for none.
std::string Compare(const TFile& f, const TOutcome& got, const std::string& gotName,
                    const std::vector<std::string>& table, const std::vector<int64_t>& rejected,
                    const std::string& wantName) {
  std::string s;
  if (!got.Failure.empty()) s += "  the load raised: " + Head(got.Failure, 300) + "\n";
  if (got.Table != table) {
    s += "  table: " + IntToStr(static_cast<int64_t>(got.Table.size())) + " rows, " + wantName + " " +
         IntToStr(static_cast<int64_t>(table.size())) + "\n";
    std::string diff =
        SortedDiff(got.Table, table, "in " + gotName, "in " + wantName, [](const std::string& l) { return Head(l); });
    if (diff.empty()) {
      size_t k = 0;
      while (got.Table[k] == table[k]) ++k;
      diff = "    the same rows in another order; at position " + IntToStr(static_cast<int64_t>(k)) + ": " +
             Head(got.Table[k]) + "; " + wantName + ": " + Head(table[k]) + "\n";
    }
    s += diff;
  }
  // The rows the server refused, in their order; those refused on the spot
  // among them as they came.
  auto sameRows = [&] {
    std::vector<int64_t> a = got.Rejected, b = rejected;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return false;
    std::vector<int64_t> laterGot, laterWant, spot;
    for (int64_t row : got.Rejected) (got.OnTheSpot.count(row) ? spot : laterGot).push_back(row);
    for (int64_t row : rejected)
      if (!got.OnTheSpot.count(row)) laterWant.push_back(row);
    return laterGot == laterWant && std::is_sorted(spot.begin(), spot.end());
  };
  if (!sameRows()) {
    s += "  rejected: " + IntToStr(static_cast<int64_t>(got.Rejected.size())) + " rows, " + wantName + " " +
         IntToStr(static_cast<int64_t>(rejected.size())) + "\n";
    auto show = [&](int64_t row) { return Describe(f, row); };
    std::string diff = SortedDiff(got.Rejected, rejected, "by " + gotName, "by " + wantName, show);
    if (diff.empty()) {
      auto firstDifference = [&](const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
        size_t k = 0;
        while (a[k] == b[k]) ++k;
        return "at position " + IntToStr(static_cast<int64_t>(k)) + ": " + Describe(f, a[k]) + "; " + wantName +
               ": " + Describe(f, b[k]);
      };
      diff = "    the same rows in another order; " + firstDifference(got.Rejected, rejected) + "\n";
      // Without the rows rejected on the spot, is the rest in order?
      std::vector<int64_t> laterGot, laterWant;
      for (int64_t row : got.Rejected)
        if (!got.OnTheSpot.count(row)) laterGot.push_back(row);
      for (int64_t row : rejected)
        if (!got.OnTheSpot.count(row)) laterWant.push_back(row);
      diff += "    " + IntToStr(static_cast<int64_t>(got.OnTheSpot.size())) +
              " rows were rejected on the spot (a value refused when set, or by their own Write); ";
      diff += laterGot == laterWant ? std::string("the rows rejected later are in row order\n")
                                    : "the rows rejected later are out of order too, " +
                                          firstDifference(laterGot, laterWant) + "\n";
    }
    s += diff;
  }
  for (size_t i = 0; i < got.Unknown.size() && i < 3; ++i)
    s += "  a rejected line that is no row: " + got.Unknown[i] + "\n";
  // Every row is stored or rejected, and the rejected rows are counted.
  if (got.ErrorRows != static_cast<int64_t>(got.Rejected.size()))
    s += "  counted " + IntToStr(got.ErrorRows) + " rejected rows, named " +
         IntToStr(static_cast<int64_t>(got.Rejected.size())) + "\n";
  if (static_cast<int64_t>(got.Table.size()) + got.ErrorRows != static_cast<int64_t>(f.Rows.size()))
    s += "  stored " + IntToStr(static_cast<int64_t>(got.Table.size())) + " + rejected " + IntToStr(got.ErrorRows) +
         " != " + IntToStr(static_cast<int64_t>(f.Rows.size())) + " rows in the file\n";
  return s;
}

struct TMethod {
  const char* Name;
  const char* WriteMethod;
  int Sessions;
};

// A scratch database with the parent table on the second server, whose
// global packet limit the test lowers (restored at the end).
class WriteEquivalence : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_SOLO_DB();
    FSolo = std::make_unique<TTestFileLock>("solo-server");
    FChecker = std::make_unique<TTestMariaDb>(TTestSoloDb::Host(), TTestSoloDb::Port());
    FSavedPacket = FChecker->Scalar("select @@global.max_allowed_packet");
    FChecker->Exec("set global max_allowed_packet = " + IntToStr(kPacketLimit));
    FDatabase = FChecker->CreateScratchDatabase("weq");
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FConn.SetProviderName("MySQL");
    FConn.SetServer(TTestSoloDb::Host());
    FConn.SetPort(TTestSoloDb::Port());
    FConn.SetUsername(TTestDb::User());
    FConn.SetPassword(TTestDb::Password());
    FConn.SetDatabase(FDatabase);
    FConn.Connect();
    FConn.ExecSQL("create table parent (id int primary key) engine=InnoDB");
    std::string parents;
    for (int id = 1; id <= 50; ++id) parents += std::string(parents.empty() ? "" : ",") + "(" + IntToStr(id) + ")";
    FConn.ExecSQL("insert into parent values " + parents);
  }
  void TearDown() override {
    FWriter.reset();
    if (FConn.Connected()) FConn.Disconnect();
    if (FChecker) {
      if (!FDatabase.empty()) FChecker->Exec("drop database `" + FDatabase + "`");
      if (!FSavedPacket.empty()) FChecker->Exec("set global max_allowed_packet = " + FSavedPacket);
    }
  }

  // The writer for t, made through the factory, with the table's columns
  // and types.
  TUniDBWriter& Writer(const TMethod& m) {
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = "t";
    FStruct->LoadType = "Append";
    WriterTestRuns::ReadTableColumns(*FStruct, FConn, *FChecker, FDatabase, "t");
    // The server numbers the rows of the auto-increment table.
    if (FStruct->FieldNames.IndexOf("seq") >= 0) FStruct->FieldNames.Delete(FStruct->FieldNames.IndexOf("seq"));
    FWriter = WriterTestRuns::FactoryWriter(FConn);
    if (!FWriter) throw std::runtime_error("the factory made no database writer");
    FWriter->SetTableStruct(FStruct.get());
    if (!WriteMethodOf(m.WriteMethod)) throw std::runtime_error(std::string("no write method ") + m.WriteMethod);
    FWriter->SetWriteMethod(WriteMethodOf(m.WriteMethod));
    FWriter->SetWriteSessions(m.Sessions);
    return *FWriter;
  }

  // Loads the file into a fresh t with one method. With autoIncrement the
  // table numbers its rows (seq, read back in that order): id is a unique
  // key beside it.
  TOutcome Load(const TFile& f, const std::unordered_map<std::string, int64_t>& rowOfLine, const TMethod& m,
                bool autoIncrement) {
    FConn.ExecSQL("drop table if exists t");
    FConn.ExecSQL(std::string("create table t (") + (autoIncrement ? "id int not null unique" : "id int primary key") +
                  ", code varchar(8) null unique, kind enum('a','b','c'),"
                  " amount decimal(8,2), note varchar(20), pid int null, memo mediumtext null," +
                  (autoIncrement ? " seq int auto_increment primary key," : "") +
                  " foreign key (pid) references parent(id)) engine=InnoDB");
    TOutcome o;
    TRunResult r;
    try {
      TUniDBWriter& w = Writer(m);
      r = RunRows(w, f.Rows);
      if (w.WriteMethod() != WriteMethodOf(m.WriteMethod))
        o.Failure = "the writer wrote with " + (w.WriteMethod() ? WriteMethodText(*w.WriteMethod()) : "(none)");
    } catch (const std::exception& e) {
      o.Failure = e.what();
    }
    FWriter.reset();
    o.ErrorRows = r.ErrorRows;
    o.OnTheSpot = r.OnTheSpot;
    for (size_t from = 0; from < r.BadText.size();) {
      size_t end = r.BadText.find("\r\n", from);
      end = end == std::string::npos ? r.BadText.size() : end + 2;
      const std::string line = r.BadText.substr(from, end - from);
      from = end;
      auto it = rowOfLine.find(line);
      o.Rejected.push_back(it == rowOfLine.end() ? -1 : it->second);
      if (it == rowOfLine.end()) o.Unknown.push_back(Head(line));
    }
    for (auto& row : FChecker->Query(
             "select id, code, kind, amount, note, pid, if(length(memo) <= 40, memo,"
             " concat('len', length(memo), ':', left(memo, 12))) from `" + FDatabase + "`.t order by " +
             (autoIncrement ? "seq" : "id"))) {
      std::string line;
      for (auto& v : row) line += v.value_or("NULL") + "|";
      o.Table.push_back(line);
    }
    return o;
  }

  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
  std::unique_ptr<TTestFileLock> FSolo;
  std::unique_ptr<TTestMariaDb> FChecker;
  std::string FSavedPacket;
  std::string FDatabase;
  TUniConnection FConn;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
};

}  // namespace

TEST_F(WriteEquivalence, EveryMethodAndSessionCountEndsAsRowByRow) {
  const uint64_t seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};
  const TMethod rowByRow = {"one_by_one", "one_by_one", 1};
  const TMethod others[] = {
      {"batch_operate/3", "batch_operate", 3},
      {"batch_operate/1", "batch_operate", 1},
      {"loader/3", "loader", 3},
      {"loader/1", "loader", 1},
  };
  for (const uint64_t& seed : seeds) {
    // Every second file goes to a table that numbers its rows: there the
    // rows must be stored in the order of the file.
    const bool autoIncrement = (&seed - seeds) % 2 == 1;
    const TFile f = Generate(seed);
    std::unordered_map<std::string, int64_t> rowOfLine;
    for (size_t i = 0; i < f.Rows.size(); ++i) rowOfLine.emplace(BadLine(f.Rows[i]), static_cast<int64_t>(i));
    ASSERT_EQ(rowOfLine.size(), f.Rows.size()) << "seed " << seed << ": every row of the file differs from the others";
    const std::string what = "seed " + IntToStr(static_cast<int64_t>(seed)) + ", " +
                             IntToStr(static_cast<int64_t>(f.Rows.size())) + " rows, " +
                             IntToStr(static_cast<int64_t>(f.Rejected.size())) + " to reject" +
                             (autoIncrement ? ", auto-increment table" : "");
    // Row by row against the model of the file: a sanity check of both.
    const TOutcome base = Load(f, rowOfLine, rowByRow, autoIncrement);
    const std::string modelDiff =
        Compare(f, base, rowByRow.Name, autoIncrement ? f.InFileOrder : f.Table, f.Rejected, "the model");
    if (!modelDiff.empty()) ADD_FAILURE() << what << ", " << rowByRow.Name << " against the model:\n" << modelDiff;
    for (const TMethod& m : others) {
      const TOutcome got = Load(f, rowOfLine, m, autoIncrement);
      const std::string diff = Compare(f, got, m.Name, base.Table, base.Rejected, rowByRow.Name);
      if (!diff.empty()) ADD_FAILURE() << what << ", " << m.Name << " against " << rowByRow.Name << ":\n" << diff;
    }
  }
}
