// The sample a source option reads from its origin reader.
#include <gtest/gtest.h>

#include <memory>

#include "MemoryReader.h"
#include "USourceOptions.h"

namespace {

class TMemorySource : public TSourceOptions {
public:
  int64_t ReportedCount = -2;
  TMemoryReader* Reader = nullptr;
  void CreateOriginReader() override {
    auto r = std::make_unique<TMemoryReader>(std::vector<std::string>{"a", "b"}, NumberedRows(25, 2));
    Reader = r.get();
    SetOriginReader(std::move(r));
  }
  void ConfigureReader() override { Reader->ReportedCount = ReportedCount; }
  std::string GetSourceName() const override { return "memory"; }
  std::string GetItemName() const override { return "memory"; }
  void SetDataFile(const std::string&) override {}
  void SetSourceProperty(const std::string&, const std::string&) override {}
  std::string GetSourceProperty(const std::string&) const override { return {}; }
};

}  // namespace

TEST(SourceOptionsSample, TakesTenRowsAlsoWhenTheCountIsUnknown) {
  struct TCase {
    int64_t Count;
    size_t Rows;
  };
  // The real count, an unknown count (-1), a count below the sample size.
  for (const TCase c : {TCase{-2, 10}, TCase{-1, 10}, TCase{3, 3}}) {
    auto o = NewModel<TMemorySource>();
    o->ReportedCount = c.Count;
    o->Refresh();
    ASSERT_EQ(o->SampleRows.size(), c.Rows) << c.Count;
    EXPECT_EQ(o->SampleRows.back()[1], "r" + std::to_string(c.Rows) + "c1") << c.Count;
    EXPECT_EQ(o->ColumnNames.Join(","), "a,b");
  }
}
