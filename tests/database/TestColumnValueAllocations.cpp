// The converter allocates nothing per accepted value: counted by replacing
// the program's operator new, which counts while a test arms it on its own
// thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "UAppHooks.h"
#include "UColumnValueConverter.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "URecordList.h"
#include "UTableStruct.h"
#include "UUniParam.h"

namespace {

thread_local bool GCounting = false;
thread_local int64_t GAllocations = 0;

void* Allocate(size_t n) {
  if (GCounting) ++GAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

// Counts the allocations of the current thread while it lives.
class TAllocationCount {
public:
  TAllocationCount() {
    GAllocations = 0;
    GCounting = true;
  }
  ~TAllocationCount() { GCounting = false; }
  int64_t Count() const { return GAllocations; }
};

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (GCounting) ++GAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(ColumnValueAllocations, DatesOfAColumnFormatAllocateNothingPerValue) {
  TScopedAppHooks hooks;
  hooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
  TTableStruct s;
  s.SetDBType("MySQL");
  s.TableName = "conv";
  const struct {
    const char* Name;
    TFieldType Type;
    const char* DBType;
    const char* Format;
    std::vector<std::string> Values;  // the first one warms the buffers up
  } columns[] = {
      {"d", TFieldType::ftDate, "date", "%d/%m/%Y %H:%i:%s",
       {"01/02/2024 00:00:00", "28/02/2023 00:00:00", "31/12/1999 00:00:00"}},
      {"dt", TFieldType::ftDateTime, "datetime", "%d/%m/%Y %H:%i:%s",
       {"01/02/2024 13:45:00", "28/02/2023 23:59:59", "31/12/1999 00:00:01"}},
      {"f", TFieldType::ftDateTime, "datetime(6)", "%Y-%m-%d %H:%i:%s.%f",
       {"2023-05-06 07:08:09.123456000", "2024-01-01 10:00:00.1234560", "2024-01-01 10:00:00.750"}},
      {"m", TFieldType::ftDateTime, "datetime", "%d %M %Y",
       {"01 February 2024", "28 Jan 2023", "5 March 1999"}},
  };
  for (const auto& c : columns) {
    s.FieldNames.Add(c.Name);
    s.FieldTypes[c.Name] = c.Type;
    s.FieldDBTypes.SetValue(c.Name, c.DBType);
    s.DateFormats.SetValue(c.Name, c.Format);
  }
  TColumnValueConverter converter;
  converter.Compile(s, {}, {});
  for (int i = 0; i < converter.ColumnCount(); ++i) {
    const auto& values = columns[i].Values;
    SCOPED_TRACE(columns[i].Name);
    // The longest value first, so that no later one has to grow a buffer.
    ASSERT_EQ(converter.Convert(i, values[0]).Kind, TColumnValueKind::DateTime);
    TAllocationCount count;
    for (int round = 0; round < 3; ++round) {
      for (const std::string& v : values) {
        const TColumnValue r = converter.Convert(i, v);
        ASSERT_EQ(r.Kind, TColumnValueKind::DateTime) << v << ": " << r.Text;
      }
    }
    EXPECT_EQ(count.Count(), 0);
  }
}

// A batch's large texts give their memory back when it is settled; the
// small values of the next batches still find their buffers.
TEST(ColumnValueAllocations, SmallValuesReuseTheirBuffersAfterLargeTextsAreGivenBack) {
  constexpr int kRows = 1000;
  TUniParam p("p");
  p.SetValueCount(kRows);
  TRecordList records;
  records.SetFieldCount(1);
  const std::string small(100, 's'), big(100000, 'b');
  auto fill = [&](int bigEvery) {
    records.Clear();
    for (int i = 0; i < kRows; ++i) {
      const std::string& v = bigEvery > 0 && i % bigEvery == 0 ? big : small;
      p.SetString(i, v);
      records.NewRecord();
      records.SetValue(0, v);
    }
  };
  fill(37);
  records.Clear();
  EXPECT_GT(p.ReleaseTexts(0, kRows, 256), 0);
  EXPECT_GT(records.ReleaseTexts(256), 0);
  // Only the values that were large need a buffer again, in the arrays
  // and in the records: 28 of 1000.
  TAllocationCount count;
  fill(0);
  EXPECT_EQ(count.Count(), 2 * ((kRows + 36) / 37));
}
