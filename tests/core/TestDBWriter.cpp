/*
 * Drives the database writer base through its destination structure: without one it reports no
 * fields and wants no source data, and once set the structure supplies names and date formats. The
 * writer keeps the caller's pointer, so ts must live as long as it is used.
 */
#include <gtest/gtest.h>

#include "UDBWriter.h"
#include "UStringList.h"
#include "UTableStruct.h"

namespace {

class TBareDBWriter : public TDBWriter {
public:
  int Changes = 0;

protected:
  void TableStructChanged() override { ++Changes; }
};

}  // namespace

TEST(DBWriter, WorksFromItsDestinationStructure) {
  TBareDBWriter writer;
  EXPECT_EQ(writer.GetFieldCount(), 0);
  EXPECT_FALSE(writer.NeedSourceSample());
  EXPECT_FALSE(writer.NeedSourceTableStruct());

  TTableStruct ts;
  ts.Reset();
  ts.FieldNames = {"id", "born"};
  ts.DateFormats = {"born=yyyy-mm-dd"};
  writer.SetTableStruct(&ts);
  EXPECT_EQ(writer.Changes, 1);
  EXPECT_EQ(writer.TableStruct(), &ts);
  EXPECT_EQ(writer.GetFieldNames().Join(","), "id,born");
  EXPECT_EQ(writer.GetLoadType(), "Replace");
  EXPECT_FALSE(writer.NeedSourceSample());

  // Edited in place, with no second SetTableStruct. A 25 can only be a day, which also settles
  // 03/04/2020 as day first.
  ts.DateFormats = {"born=auto detect"};
  ASSERT_TRUE(writer.NeedSourceSample());
  writer.ReadSourceSample({{"1", "25/02/2020"}, {"2", "03/04/2020"}});
  EXPECT_EQ(ts.DateFormats.Join(","), "born=dd/mm/yyyy");
  EXPECT_FALSE(writer.NeedSourceSample());
}
