#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UDataStructUtil.h"
#include "UStringList.h"

TEST(DataStructUtil, MakeNumberedName) {
  const struct { const char* name; int maxLength, suffixLength; const char* expected; } cases[] = {
      {"ABCDEFGH", 8, 3, "ABCDE_01"},
      {"ABCDE_01", 8, 3, "ABCDE_02"},
      {"ABCDE_09", 8, 3, "ABCDE_10"},
      {"ABCDE_99", 8, 3, "ABCDE_100"},      // a wider counter is not cut
      {"ABC", 8, 3, "ABC_01"},              // short names are kept whole
      {"ABCDE", 8, 3, "ABCDE_01"},
      {"ABCDEF", 8, 3, "ABCDE_01"},         // tail "F" is no counter
      {"ABCDE_", 8, 3, "ABCDE_01"},         // "_" with nothing behind it
      {"ABCDE_x1", 8, 3, "ABCDE_01"},
      {"ABCDE_-5", 8, 3, "ABCDE_01"},       // a sign is no counter
      {"ABCDE_ 5", 8, 3, "ABCDE_01"},
      {"ABCDEX01", 8, 3, "ABCDE_01"},       // the tail must begin with "_"
      {"customer_address_line", 12, 4, "customer_001"},
      {"customer_002", 12, 4, "customer_003"},
      {"ABCD", 4, 1, "ABC_1"},              // suffix length 1: no padding
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeNumberedName(c.name, c.maxLength, c.suffixLength), c.expected)
        << c.name << " " << c.maxLength << " " << c.suffixLength;
  // The head never ends inside a UTF-8 character ("é" is two bytes).
  EXPECT_EQ(MakeNumberedName("abcd\xC3\xA9" "fgh", 8, 3), "abcd_01");
}

TEST(DataStructUtil, ListHelpers) {
  TStringList list{"'a'", "b''", "'c''d'", "\"e\""};
  DequoteStrings(list, '\'');
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "b'", "c'd", "\"e\""}));

  TStringList lines{"a", "", "b", " ", "\t", ""};
  TrimTrailingEmptyLines(lines);
  EXPECT_EQ(lines.Items(), (std::vector<std::string>{"a", "", "b"}));
  TStringList blank{" ", ""};
  TrimTrailingEmptyLines(blank);
  EXPECT_TRUE(blank.Empty());

  EXPECT_EQ(JoinQuotedNames(TStringList{"a", "b"}), "\"a\",\"b\"");
  EXPECT_EQ(JoinQuotedNames(TStringList{"one"}), "\"one\"");
  EXPECT_EQ(JoinQuotedNames(TStringList{}), "");

  TStringList dest{"stale"};
  LowerCaseStrings(TStringList{"ABC", "Mixed Case", ""}, dest);
  EXPECT_EQ(dest.Items(), (std::vector<std::string>{"abc", "mixed case", ""}));
}
