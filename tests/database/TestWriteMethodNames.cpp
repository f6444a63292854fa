// The names of the write methods: the log's and the tools' texts.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "UWriteMethod.h"

// The table is written by hand, so a new write method is checked only once it gets a row here.
TEST(WriteMethods, EachMethodAndItsNameGoBothWays) {
  const std::pair<TWriteMethod, const char*> cases[] = {
      {TWriteMethod::Loader, "loader"},
      {TWriteMethod::BatchOperate, "batch_operate"},
      {TWriteMethod::ValuesArray, "values_array"},
      {TWriteMethod::SimpleUpsert, "simple_upsert"},
      {TWriteMethod::OneByOne, "one_by_one"},
  };
  for (const auto& [method, name] : cases) {
    EXPECT_EQ(WriteMethodText(method), name);
    EXPECT_EQ(WriteMethodOf(name), method) << name;
  }
}

// Matching forgives nothing: other case, a leading blank, or a hyphen for the underscore gives
// nullopt, as empty text does, never the nearest method.
TEST(WriteMethods, OnlyTheExactNameIsAMethod) {
  for (const char* text : {"", "Loader", "LOADER", " loader", "batch-operate", "onebyone", "one by one", "append"})
    EXPECT_EQ(WriteMethodOf(text), std::nullopt) << '"' << text << '"';
}
