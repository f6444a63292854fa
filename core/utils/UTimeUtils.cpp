#include "UTimeUtils.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {
std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2d", v);
  return buf;
}
}  // namespace

std::string FormatElapsedTime(double milliseconds, bool withMilliseconds) {
  if (!(milliseconds > 0)) milliseconds = 0;  // negative or not a number
  if (milliseconds > 9.0e15) milliseconds = 9.0e15;  // keeps the hour count inside 64 bits
  char buf[64];
  if (!withMilliseconds) {
    int64_t hours = 0, minutes = 0;
    double rest = milliseconds;
    if (rest >= 3600000.0) {
      hours = static_cast<int64_t>(std::floor(rest / 3600000.0));
      rest -= static_cast<double>(hours) * 3600000.0;
    }
    if (rest >= 60000.0) {
      minutes = static_cast<int64_t>(std::floor(rest / 60000.0));
      rest -= static_cast<double>(minutes) * 60000.0;
    }
    // Halves go to the even number; minutes are not carried (59.7 s shows 60).
    const auto seconds = static_cast<int64_t>(std::nearbyint(rest / 1000.0));
    std::snprintf(buf, sizeof buf, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64, hours, minutes, seconds);
    return buf;
  }
  // Whole milliseconds first, so that 3,999.6 ms reads 00:00:04.000 rather
  // than a four-digit millisecond field.
  const auto total = static_cast<int64_t>(std::nearbyint(milliseconds));
  const int64_t hours = total / 3600000;
  const int64_t minutes = total % 3600000 / 60000;
  const int64_t seconds = total % 60000 / 1000;
  const int64_t millis = total % 1000;
  std::snprintf(buf, sizeof buf, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64, hours, minutes, seconds,
                millis);
  return buf;
}

double EstimateRemainingTime(double elapsed, int64_t done, int64_t total) {
  if (done <= 0 || total <= 0 || !(elapsed > 0)) return 0;
  const double remaining = elapsed / (static_cast<double>(done) / static_cast<double>(total)) - elapsed;
  return remaining > 0 ? remaining : 0;
}

void ReplaceDatePlaceholders(std::string& text, TDateTime now) {
  if (text.find('#') == std::string::npos) return;
  const TDateTimeParts p = DecodeDateTime(now);
  char year[16];
  std::snprintf(year, sizeof year, "%.4d", p.Year);
  const std::pair<const char*, std::string> parts[] = {
      {"#yyyy#", year},
      {"#mm#", TwoDigits(p.Month)},
      {"#dd#", TwoDigits(p.Day)},
      {"#hh#", TwoDigits(p.Hour)},
      {"#mi#", TwoDigits(p.Minute)},
      {"#ss#", TwoDigits(p.Second)},
  };
  for (const auto& [placeholder, value] : parts) text = StringReplace(text, placeholder, value, true, true);
}

void ReplaceDatePlaceholders(std::string& text) {
  if (text.find('#') == std::string::npos) return;
  ReplaceDatePlaceholders(text, Now());
}

std::string FormatFileStamp(TDateTime dt) { return FormatDateTime("yyyy_mm_dd_hh_nn_ss", dt); }
std::string FormatIsoDate(TDateTime dt) { return FormatDateTime("yyyy-mm-dd", dt); }
std::string FormatIsoTime(TDateTime dt) { return FormatDateTime("hh:nn:ss", dt); }
std::string FormatIsoDateTime(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt); }
