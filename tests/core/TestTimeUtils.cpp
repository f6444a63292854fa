#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "USysUtils.h"
#include "UTimeUtils.h"

TEST(TimeUtils, FormatElapsedTime) {
  const struct { double ms; const char* plain; const char* withMs; } cases[] = {
      {0, "00:00:00", "00:00:00.000"},
      {3723004, "01:02:03", "01:02:03.004"},
      {59700, "00:00:60", "00:00:59.700"},    // seconds rounded, minutes not carried
      {2500, "00:00:02", "00:00:02.500"},     // half to even
      {3500, "00:00:04", "00:00:03.500"},
      {1499.6, "00:00:01", "00:00:01.500"},
      {60000, "00:01:00", "00:01:00.000"},
      {3600000, "01:00:00", "01:00:00.000"},
      {3599999, "00:59:60", "00:59:59.999"},
      {3999.6, "00:00:04", "00:00:04.000"},   // never a four-digit millisecond field
      {0.4, "00:00:00", "00:00:00.000"},
      {100 * 3600000.0 + 5000, "100:00:05", "100:00:05.000"},  // hours take the digits they need
      // Never negative.
      {-1, "00:00:00", "00:00:00.000"},
      {-3723004, "00:00:00", "00:00:00.000"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00", "00:00:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatElapsedTime(c.ms, false), c.plain) << c.ms;
    EXPECT_EQ(FormatElapsedTime(c.ms, true), c.withMs) << c.ms;
  }
}

TEST(TimeUtils, EstimateRemainingTime) {
  const struct { double elapsed; int64_t done, total; double expected; } cases[] = {
      {1000, 1, 4, 3000},
      {1000, 1, 3, 2000},   // computed in floating point, not 1/3 = 0 in integers
      {1000, 4, 4, 0},
      {1000, 0, 4, 0},
      {1000, 4, 0, 0},
      {1000, 8, 4, 0},      // more done than the estimated total: no negative time
      {1000, -1, 4, 0},
      {-50, 1, 2, 0},
      {0, 1, 2, 0},
      {1e6, 3'000'000'000LL, 6'000'000'000LL, 1e6},  // 64-bit counts
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(c.elapsed, c.done, c.total), c.expected)
        << c.elapsed << " " << c.done << "/" << c.total;
}

TEST(TimeUtils, ReplaceDatePlaceholders) {
  const TDateTime at = EncodeDateTime(2024, 3, 5, 7, 8, 9);
  const struct { const char* text; const char* expected; } cases[] = {
      {"out_#YYYY##MM##DD#.csv", "out_20240305.csv"},
      {"#yyyy#-#mm#-#dd# #hh#.#mi#.#ss#", "2024-03-05 07.08.09"},
      {"#Hh##Mi##sS#_#hh#", "070809_07"},  // every occurrence, any letter case
      {"a#b#yyyy", "a#b#yyyy"},            // other "#" text stays
      {"#yyyy", "#yyyy"},
      {"plain.csv", "plain.csv"},
      {"#mi##mm#", "0803"},                // minutes are "mi", months "mm"
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceDatePlaceholders(text, at);
    EXPECT_EQ(text, c.expected) << c.text;
  }

  // Without a "#" the current time is not even taken; with one it is today's year.
  std::string plain = "plain.csv";
  ReplaceDatePlaceholders(plain);
  EXPECT_EQ(plain, "plain.csv");
  std::string year = "#yyyy#";
  ReplaceDatePlaceholders(year);
  EXPECT_EQ(year, FormatDateTime("yyyy", Now()));
}

TEST(TimeUtils, FixedFormats) {
  const TDateTime at = EncodeDateTime(2024, 12, 31, 23, 5, 9, 999);
  EXPECT_EQ(FormatFileStamp(at), "2024_12_31_23_05_09");
  EXPECT_EQ(FormatIsoDate(at), "2024-12-31");
  EXPECT_EQ(FormatIsoTime(at), "23:05:09");
  EXPECT_EQ(FormatIsoDateTime(at), "2024-12-31 23:05:09");
  const TDateTime morning = EncodeDateTime(2001, 2, 3, 4, 0, 0);
  EXPECT_EQ(FormatFileStamp(morning), "2001_02_03_04_00_00");
  EXPECT_EQ(FormatIsoDateTime(morning), "2001-02-03 04:00:00");
}
