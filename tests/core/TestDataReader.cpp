/*
 * Pins down the defaults that readers and writers inherit. The reader tests take numbered rows
 * from memory through opening, HasNext and Next; the writer test calls the row methods of a writer
 * that supplies nothing but field names.
 */
#include <gtest/gtest.h>

#include "MemoryReader.h"
#include "UDataWriter.h"
#include "UStringList.h"

TEST(DataReader, BaseOperationsBeforeAndAfterReading) {
  TMemoryReader reader({"a", "b"}, NumberedRows(20, 2));
  EXPECT_EQ(reader.GetPositionText(), " Row 0");
  EXPECT_FALSE(reader.GetHasHeader());
  EXPECT_TRUE(reader.SetHasHeader(true).GetHasHeader());

  // A reader without its own OpenFirst opens fully: the caller stops itself.
  reader.OpenFirst(10);
  EXPECT_EQ(reader.OpenCount, 1);
  int read = 0;
  while (reader.HasNext()) {
    reader.Next();
    ++read;
  }
  EXPECT_EQ(read, 20);
  EXPECT_EQ(reader.GetPositionText(), " Row 20");
  // Rows count from 1 and columns from 0: r20c1 is the second column of the last of 20 rows, still
  // readable after HasNext has turned false.
  EXPECT_EQ(reader.FilteredValue(1), "r20c1");
  reader.OpenDefault();
  EXPECT_EQ(reader.OpenCount, 2);
}

TEST(DataReader, DescribeNamesTheClass) {
  TMemoryReader reader({"a"}, NumberedRows(3, 1));
  EXPECT_EQ(reader.Describe(), "DataReader class TMemoryReader\r\n Desc: From Memory: 3 rows");
}

namespace {

// A writer that keeps every base behaviour except its field names.
class TPlainWriter : public TDataWriter {
public:
  TStringList Names{"x", "y", "z"};
  const TStringList& GetFieldNames() override { return Names; }
};

}  // namespace

TEST(DataWriter, BaseIsAnUnbufferedWriterThatWantsOnlyTheStructure) {
  TPlainWriter writer;
  // These inherited calls leave nothing to compare; the test shows that they run in this order
  // with no output behind them.
  writer.BeforeWork();
  writer.NewRow();
  writer.SetValue(0, "1");
  writer.Write();
  EXPECT_FALSE(writer.IsBatchWriter());
  EXPECT_TRUE(writer.NeedSourceTableStruct());
  EXPECT_FALSE(writer.NeedSourceSample());
  EXPECT_EQ(writer.GetFieldCount(), 3);
  EXPECT_EQ(writer.Describe(), "DataWriter class TPlainWriter\r\n Desc: ");
}
