// The memory the batch writer holds keeps to the buffer bound
// (WriteBufferMB), measured as what the whole process holds on its heap
// (THeapMeter: every allocation of every thread, the client library's
// included), not as the buffer's own tally. The machinery's own memory (the
// parameter arrays' slots, the sessions, their statements) is what a load of
// small rows takes; beyond it the rows take at most the bound, and a row
// larger than a batch's share of the bound at most three times its size (its
// parameters, its record and the statement that sends it), also when the
// server refuses it and its batch's bad row is searched for. Against the
// throwaway MariaDB, on three sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseTestConnection.h"
#include "HeapMeter.h"
#include "UAppHooks.h"
#include "UBatchBuffer.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UMysqlWriter.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniDBWriter.h"
#include "UWriteMethod.h"
#include "UWriteSettings.h"
#include "WriterTestRuns.h"

namespace {

constexpr int64_t kBuffer = 8LL << 20;
constexpr int kSessions = 3;

// The rows of a load: ids 0 .. n-1 unless said, and their notes, made
// before the measure starts.
struct TLoad {
  std::vector<int> Ids;
  std::vector<std::string> Notes;
};

TLoad SmallRows(int n) {
  TLoad load;
  for (int i = 0; i < n; ++i) {
    load.Ids.push_back(i);
    load.Notes.push_back(IntToStr(i) + ":short");
  }
  return load;
}

// What a load took: the most the process held beyond what it held before,
// the rows rejected, the rows in the table.
struct TMeasure {
  int64_t Peak = 0;
  int64_t Rejected = 0;
  std::string Stored;
  std::vector<std::string> Errors;
};

class WriteBufferBound : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FDb = std::make_unique<TScratchMySQL>("wbb");
  }

  std::string T(const std::string& table) { return "`" + FDb->Database() + "`.`" + table + "`"; }

  // Loads the rows into a new table t (holding a row of id `before` first,
  // when it is not negative) on three sessions with the buffer bound,
  // measuring the heap from before the work begins to its end.
  TMeasure Measure(const TLoad& load, int before = -1) {
    FDb->Exec("drop table if exists t");
    FDb->Exec("create table t (id int primary key, note longtext) engine=InnoDB");
    if (before >= 0) FDb->Exec("insert into t values (" + IntToStr(before) + ", 'before')");
    TTableStruct s;
    s.SetDBType("MySQL");
    s.TableName = "t";
    s.LoadType = "Append";
    WriterTestRuns::ReadTableColumns(s, FDb->Connection(), FDb->Checker(), FDb->Database(), "t");
    std::unique_ptr<TUniDBWriter> w = WriterTestRuns::FactoryWriter(FDb->Connection());
    w->SetTableStruct(&s);
    w->SetWriteMethod(WriteMethodOf("batch_operate"));
    TWriteSettings settings;
    settings.Sessions = kSessions;
    settings.BufferBytes = kBuffer;
    w->SetWriteSettings(settings);
    TMeasure m;
    auto failed = [&m](const std::exception& e) {
      if (const auto* rejected = dynamic_cast<const ERowsRejected*>(&e)) m.Rejected += rejected->GetErrorRowCount();
      m.Errors.push_back(std::string(e.what()).substr(0, 300));
    };
    {
      const THeapMeter meter;
      w->BeforeWork();
      EXPECT_EQ(dynamic_cast<TBatchOperateExecutor&>(*w->Executor()).SessionCount(), kSessions);
      for (size_t i = 0; i < load.Ids.size(); ++i) {
        try {
          w->NewRow();
          w->SetValue(0, IntToStr(load.Ids[i]));
          w->SetValue(1, load.Notes[i]);
          w->Write();
        } catch (const std::exception& e) {
          failed(e);
        }
      }
      try {
        w->FlushBatch();
      } catch (const std::exception& e) {
        failed(e);
      }
      w->AfterWork();
      m.Peak = meter.Peak();
    }
    return m;
  }

  // Every row of the load (but the one missing) is in the table with its
  // note whole, beside the rows held before.
  void ExpectStored(const TLoad& load, size_t missing = SIZE_MAX, int64_t before = 0) {
    int64_t rows = 0, small = 0;
    for (size_t i = 0; i < load.Ids.size(); ++i) {
      if (i == missing) continue;
      ++rows;
      if (load.Notes[i].size() < 1000) {
        ++small;
        continue;
      }
      EXPECT_EQ(FDb->Scalar("select concat(length(note), ':', left(note, 20)) from t where id = " +
                            IntToStr(load.Ids[i])),
                IntToStr(static_cast<int64_t>(load.Notes[i].size())) + ":" + load.Notes[i].substr(0, 20))
          << "row " << i;
    }
    EXPECT_EQ(FDb->Scalar("select count(*) from t"), IntToStr(rows + before));
    EXPECT_EQ(FDb->Scalar("select count(*) from t where note = concat(id, ':short')"), IntToStr(small));
  }

  TScopedAppHooks FHooks;
  std::unique_ptr<TScratchMySQL> FDb;
};

}  // namespace

// Rows of small values, and a file where a value of 100 KB (below a batch's
// share) comes every 37th row (541 of them, about 54 MB in all): beyond the
// machinery's own memory the rows take no more than the bound, give or take
// the row being written.
TEST_F(WriteBufferBound, LargeValuesNowAndThenKeepTheMemoryWithinTheBound) {
  constexpr int kRows = 20000, kBigEvery = 37;
  constexpr size_t kBig = 100000;
  ASSERT_LT(static_cast<int64_t>(kBig), TBatchBuffer::BatchShareFor(kBuffer, kSessions + 1));
  const TMeasure base = Measure(SmallRows(kRows));
  EXPECT_TRUE(base.Errors.empty()) << base.Errors.front();
  TLoad load = SmallRows(kRows);
  for (int i = 0; i < kRows; i += kBigEvery) load.Notes[static_cast<size_t>(i)] = IntToStr(i) + ":" + std::string(kBig, 'x');
  const TMeasure m = Measure(load);
  EXPECT_TRUE(m.Errors.empty()) << m.Errors.front();
  EXPECT_EQ(m.Rejected, 0);
  EXPECT_LE(m.Peak - base.Peak, kBuffer + 2 * static_cast<int64_t>(kBig)) << m.Peak << " against " << base.Peak;
  EXPECT_GT(m.Peak - base.Peak, kBuffer / 4) << "the bound is used";
  ExpectStored(load);
}

// A row larger than a batch's share of the bound goes in a batch of its
// own and is held three times at most while it is written (its parameters,
// its record, the statement that sends it), whether the server takes it or
// refuses it: set aside as a likely repeated key and written on its own, or
// in its batch's statement, whose bad row is then searched for. No copy of
// it is made on the way.
TEST_F(WriteBufferBound, ARowLargerThanABatchsShareIsHeldThreeTimesAtMost) {
  constexpr int kRows = 6000, kLarge = 3001, kBefore = 100000;
  constexpr size_t kSize = 6 << 20;
  ASSERT_GT(static_cast<int64_t>(kSize), TBatchBuffer::BatchShareFor(kBuffer, kSessions + 1));
  const TMeasure base = Measure(SmallRows(kRows));
  EXPECT_TRUE(base.Errors.empty()) << base.Errors.front();
  const struct {
    const char* Name;
    int Id;  // the large row's
    bool Refused;
  } cases[] = {{"taken", kLarge, false},
               {"refused: its key repeats an earlier row's", 7, true},
               {"refused: its key is a row's the table held", kBefore, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoad load = SmallRows(kRows);
    load.Ids[kLarge] = c.Id;
    load.Notes[kLarge] = IntToStr(kLarge) + ":" + std::string(kSize, 'L');
    const TMeasure m = Measure(load, kBefore);
    EXPECT_EQ(m.Rejected, c.Refused ? 1 : 0);
    EXPECT_EQ(m.Errors.size(), c.Refused ? 1u : 0u) << (m.Errors.empty() ? "" : m.Errors.front());
    // Its other rows are those of the measure of small rows: what the load
    // takes beyond that is the large row's (and a little for the ways of
    // a failure).
    EXPECT_LE(m.Peak - base.Peak, 3 * static_cast<int64_t>(kSize) + (1 << 20))
        << m.Peak << " against " << base.Peak;
    ExpectStored(load, c.Refused ? static_cast<size_t>(kLarge) : SIZE_MAX, 1);
  }
}
