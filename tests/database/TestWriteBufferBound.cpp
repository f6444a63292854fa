// The bytes the batch writer's buffer holds keep to the buffer bound
// (WriteBufferMB) on a file where a large value comes now and then: the
// parameter arrays' and the record lists' texts are counted by what they
// hold, not by what is bound now, and a settled batch's large texts give
// their memory back. Against the throwaway MariaDB, on three sessions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DatabaseTestConnection.h"
#include "UAppHooks.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDataWriter.h"
#include "UMysqlWriter.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniDBWriter.h"
#include "UWriteMethod.h"
#include "WriterTestRuns.h"

namespace {

// Row i's note: about 100 KB every 37th row, a few bytes otherwise.
constexpr int kBigEvery = 37;
constexpr size_t kBig = 100000;

std::string Note(int i, const std::string& big) {
  return IntToStr(i) + ":" + (i % kBigEvery == 0 ? big : std::string("short"));
}

class WriteBufferBound : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FDb = std::make_unique<TScratchMySQL>("wbb");
  }
  void TearDown() override {
    FWriter.reset();
    FDb.reset();
  }

  std::string T(const std::string& table) { return "`" + FDb->Database() + "`.`" + table + "`"; }

  TUniDBWriter& Writer(const std::string& table, int sessions) {
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = table;
    FStruct->LoadType = "Append";
    WriterTestRuns::ReadTableColumns(*FStruct, FDb->Connection(), FDb->Checker(), FDb->Database(), table);
    FWriter = WriterTestRuns::FactoryWriter(FDb->Connection());
    FWriter->SetTableStruct(FStruct.get());
    FWriter->SetWriteMethod(WriteMethodOf("batch_operate"));
    FWriter->SetWriteSessions(sessions);
    return *FWriter;
  }

  TScopedAppHooks FHooks;
  std::unique_ptr<TScratchMySQL> FDb;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
};

// 20,000 rows, 541 of them with a 100 KB note (about 54 MB in all), on a
// bound of 8 MB: the buffer never holds more than the bound and the row
// being written, and every value arrives whole.
TEST_F(WriteBufferBound, LargeValuesNowAndThenKeepTheBufferWithinItsBound) {
  constexpr int64_t kBuffer = 8LL << 20;
  constexpr int kRows = 20000, kSessions = 3;
  FDb->Exec("create table t (id int primary key, note mediumtext) engine=InnoDB");
  TUniDBWriter& w = Writer("t", kSessions);
  w.BeforeWork();
  auto* batch = dynamic_cast<TBatchOperateExecutor*>(w.Executor());
  ASSERT_NE(batch, nullptr);
  batch->SetBufferBytes(kBuffer);
  const std::string big(kBig, 'x');
  std::vector<std::string> errors;
  for (int i = 0; i < kRows; ++i) {
    try {
      w.NewRow();
      w.SetValue(0, IntToStr(i));
      w.SetValue(1, Note(i, big));
      w.Write();
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  }
  try {
    w.FlushBatch();
  } catch (const std::exception& e) {
    errors.push_back(e.what());
  }
  // The row being written is held twice (its parameters and its record)
  // before it finds its place.
  EXPECT_LE(batch->PeakHeldBytes(), kBuffer + 2 * static_cast<int64_t>(kBig + 64));
  EXPECT_GT(batch->PeakHeldBytes(), kBuffer / 4);
  EXPECT_LE(batch->HeldBytes(), kBuffer);  // every batch settled
  EXPECT_NO_THROW(w.AfterWork());  // frees the executor
  EXPECT_TRUE(errors.empty()) << errors.front().substr(0, 500);
  EXPECT_EQ(FDb->Scalar("select count(*) from " + T("t")), IntToStr(kRows));
  EXPECT_EQ(FDb->Scalar("select count(*) from " + T("t") + " where note = concat(id, ':', if(id % " +
                        IntToStr(kBigEvery) + " = 0, repeat('x', " + IntToStr(static_cast<int64_t>(kBig)) +
                        "), 'short'))"),
            IntToStr(kRows));
}

}  // namespace
