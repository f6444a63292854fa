/*
 * Tests readers that narrow another reader, one to a window of rows and the other to a list of
 * columns. Both wrap an inner reader that the caller keeps alive, and they can be stacked. The
 * rows in memory hold values that name their own place, such as "r11c0" for row 11, column 0, so a
 * test can tell exactly which record came through. The window cases are read with the run engine's
 * calling pattern, since the number of records delivered depends on the count, the estimate flag
 * and HasNext together.
 */
#include <gtest/gtest.h>

#include "MemoryReader.h"
#include "UPartColumnDataReaderAdapter.h"
#include "UPartRowDataReader.h"
#include "USysUtils.h"

namespace {

struct TWindowCase {
  const char* Name;
  int InnerRows;
  int64_t InnerReported;  // -2: the real count
  bool InnerEstimated;
  // FirstRow counts from 1. With an exact inner count the expected count is the smaller of
  // RowCount and inner rows - FirstRow + 1, but not below 0: 50 rows from row 11 leave 40, from
  // row 60 none.
  int64_t FirstRow, RowCount;
  int64_t ExpectedCount;
  bool ExpectedEstimated;
  int ExpectedDelivered;
  std::string ExpectedFirstValue;  // column 0 of the first delivered record
};

// Reads the window as the run engine does: GotoIndex (0) only for a count
// above 0, and a stop at the count unless it is unknown or estimated.
std::vector<std::string> RunLikeTheEngine(TDataReader& reader) {
  reader.Open();
  const int64_t count = reader.GetRecordCount();
  const bool estimated = reader.IsRecordCountEstimated();
  if (count > 0) reader.GotoIndex(0);
  std::vector<std::string> firstColumn;
  while (reader.HasNext()) {
    // With an unknown or estimated count only HasNext can end the loop. That is how 500 rows with
    // an estimated count of 40 still deliver the full window of 100.
    if (count >= 0 && !estimated && static_cast<int64_t>(firstColumn.size()) >= count) break;
    reader.Next();
    // Each value is copied into a string of its own before the reader moves on.
    firstColumn.emplace_back(reader.GetValue(0));
    // The record index counts records already read, so it is 1 after the first Next.
    EXPECT_EQ(reader.GetRecordIndex(), static_cast<int64_t>(firstColumn.size()));
  }
  reader.Close();
  return firstColumn;
}

}  // namespace

TEST(PartRowDataReader, WindowCountsAndDeliveredRecords) {
  const TWindowCase cases[] = {
      {"fewer inner records than the window", 50, -2, false, 11, 100, 40, false, 40, "r11c0"},
      {"more inner records than the window", 500, -2, false, 11, 100, 100, false, 100, "r11c0"},
      {"first row beyond the inner records", 50, -2, false, 60, 100, 0, false, 0, ""},
      {"first row is the last inner record", 50, -2, false, 50, 100, 1, false, 1, "r50c0"},
      {"whole source from row 1", 7, -2, false, 1, 100, 7, false, 7, "r1c0"},
      {"empty window", 50, -2, false, 1, 0, 0, false, 0, ""},
      {"estimated inner count below the truth", 500, 50, true, 11, 100, 40, true, 100, "r11c0"},
      {"estimated inner count above the truth", 30, 5000, true, 11, 100, 100, true, 20, "r11c0"},
      {"unknown inner count, long source", 500, -1, false, 11, 100, -1, false, 100, "r11c0"},
      {"unknown inner count, short source", 5, -1, false, 3, 100, -1, false, 3, "r3c0"},
      {"first row below 1 counts as 1", 5, -2, false, 0, 3, 3, false, 3, "r1c0"},
  };
  for (const TWindowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryReader inner({"a", "b"}, NumberedRows(c.InnerRows, 2));
    inner.ReportedCount = c.InnerReported;
    inner.Estimated = c.InnerEstimated;
    TPartRowDataReader window(inner, c.FirstRow, c.RowCount);
    // The count is asked for before Open here and again after it in the helper, so it has to be
    // available from construction on.
    EXPECT_EQ(window.GetRecordCount(), c.ExpectedCount);
    EXPECT_EQ(window.IsRecordCountEstimated(), c.ExpectedEstimated);
    const std::vector<std::string> got = RunLikeTheEngine(window);
    // A wrong number of records ends the whole test, so the remaining cases do not run.
    ASSERT_EQ(static_cast<int>(got.size()), c.ExpectedDelivered);
    if (!got.empty()) {
      EXPECT_EQ(got.front(), c.ExpectedFirstValue);
    }
  }
}

TEST(PartRowDataReader, GotoIndexSkipsWithinTheWindow) {
  TMemoryReader inner({"a"}, NumberedRows(100, 1));
  TPartRowDataReader window(inner, 11, 20);
  window.Open();
  window.GotoIndex(5);
  // The window starts 10 records into the inner reader, so its index 5 becomes the inner index 15
  // and the next record is row 16.
  EXPECT_EQ(inner.LastGotoIndex, 15);
  int delivered = 0;
  std::string first;
  while (window.HasNext()) {
    window.Next();
    if (delivered++ == 0) first = std::string(window.GetValue(0));
  }
  EXPECT_EQ(first, "r16c0");
  EXPECT_EQ(delivered, 15);  // the rest of the 20-record window
  // Skipped records count as read: 5 skipped and 15 delivered make 20.
  EXPECT_EQ(window.GetRecordIndex(), 20);
}

// The list holds zero-based inner positions as text. They may come in any order and repeat, and -1
// stands for a column with an empty name and empty values. The row count and its estimate flag
// pass through unchanged.
TEST(PartColumnDataReader, MapsColumnsByIndexList) {
  struct TCase {
    TStringList Indexes;
    std::vector<std::string> Names;
    std::vector<std::string> Values;
  };
  const TCase cases[] = {
      {{"2", "0"}, {"c", "a"}, {"r1c2", "r1c0"}},
      {{"1", "-1", "1"}, {"b", "", "b"}, {"r1c1", "", "r1c1"}},
      {{}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Indexes.Join(","));
    TMemoryReader inner({"a", "b", "c"}, NumberedRows(2, 3));
    inner.Estimated = true;
    TPartColumnDataReader subset(inner, c.Indexes);
    EXPECT_EQ(subset.GetColumnCount(), static_cast<int>(c.Names.size()));
    EXPECT_TRUE(subset.IsRecordCountEstimated());
    EXPECT_EQ(subset.GetRecordCount(), 2);
    subset.Open();
    // Even a subset without columns still delivers the inner records.
    ASSERT_TRUE(subset.HasNext());
    subset.Next();
    for (int i = 0; i < subset.GetColumnCount(); ++i) {
      EXPECT_EQ(subset.GetFieldName(i), c.Names[i]);
      EXPECT_EQ(subset.GetValue(i), c.Values[i]);
      // FilteredValue takes a position in the subset, just as GetValue does, not one in the inner
      // reader.
      EXPECT_EQ(subset.FilteredValue(i), c.Values[i]);
    }
  }
}

// The list is converted in the constructor, so a bad item raises before anything is read, even
// after a good one.
TEST(PartColumnDataReader, ANonIntegerItemIsAConversionError) {
  TMemoryReader inner({"a"}, NumberedRows(1, 1));
  TStringList indexes{"0", "x"};
  EXPECT_THROW(TPartColumnDataReader(inner, indexes), Exception);
}

TEST(PartColumnDataReaderAdapter, ASecondSubsetReplacesTheFirst) {
  TMemoryReader inner({"a", "b"}, NumberedRows(3, 2));
  TStringList first{"1"};
  TStringList second{"0", "1"};
  TPartColumnDataReaderAdapter adapter;
  TPartColumnDataReader& a = adapter.CreateReader(inner, first);
  EXPECT_EQ(adapter.PartColumnReader(), &a);
  EXPECT_EQ(a.GetColumnCount(), 1);
  // The adapter now holds this reader in place of the first one, so the reference a must not be
  // used from here on.
  TPartColumnDataReader& b = adapter.CreateReader(inner, second);
  EXPECT_EQ(adapter.PartColumnReader(), &b);
  EXPECT_EQ(b.GetColumnCount(), 2);
  // The inner reader is not the adapter's: it keeps working.
  inner.Open();
  inner.Next();
  EXPECT_EQ(inner.GetValue(1), "r1c1");
}

TEST(FilterDataReader, StackedReadersDescribeFromOutsideInAndFindTheOrigin) {
  TMemoryReader origin({"a", "b"}, NumberedRows(3, 2));
  TStringList indexes{"1"};
  TPartColumnDataReader subset(origin, indexes);
  TPartRowDataReader window(subset, 2, 1);
  // The text runs from the outermost reader to the innermost. Each line after the first is
  // indented by one blank, whatever its depth.
  EXPECT_EQ(window.Describe(),
            "FilterDataReader class TPartRowDataReader\r\n"
            " FilterDataReader class TPartColumnDataReader\r\n"
            " DataReader class TMemoryReader\r\n"
            " Desc: From Memory: 3 rows");
  EXPECT_EQ(&window.GetInnermostReader(), &origin);
  EXPECT_EQ(&subset.GetInnermostReader(), &origin);
  // The name comes from the origin through both layers, while the column count below is that of
  // the subset, not the origin's two.
  EXPECT_EQ(window.GetBadFileName(), "memory_bad.csv");
  EXPECT_EQ(window.GetColumnCount(), 1);
}
