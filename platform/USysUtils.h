// Basic run-time facilities shared by every layer: the general exception
// classes, date-time values as day numbers, formatting and small text helpers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The general exception class: failures raise it with a plain English text.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
  std::string Message() const { return what(); }
};

// The silent abort: ends an operation without a message to the user.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

// A point in time as a day number: whole days since 1899-12-30, the fraction
// is the time of day.
using TDateTime = double;

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

TDateTime Now();
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& out);
TDateTimeParts DecodeDateTime(TDateTime dt);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Formats a date-time with the pattern letters yyyy, yy, mmmm, mmm, mm, m,
// dd, d, hh, h, nn, n, ss, s, zzz and ampm. "mm" right after an hour field
// means minutes. Text in double or single quotes is copied as it stands.
std::string FormatDateTime(std::string_view pattern, TDateTime dt);

// 64-bit monotonic millisecond tick counter.
int64_t GetTickCount64();

// Text helpers (ASCII letter case; text is UTF-8 throughout).
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);  // ignores case
bool EndsText(std::string_view suffix, std::string_view s);    // ignores case
// Trims blanks and control characters (bytes <= 0x20).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Replaces the first occurrence, or every occurrence with replaceAll.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool replaceAll = false, bool ignoreCase = false);
std::string IntToStr(int64_t v);
int64_t StrToInt64Def(std::string_view s, int64_t def);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt64(std::string_view s, int64_t& out);
bool TryStrToFloat(std::string_view s, double& out, char decimalSeparator = '.');
// The platform's text-to-boolean conversion: "-1", "1" and other non-zero
// numbers and "True" are true, "0" and "False" false, anything else def.
bool StrToBoolDef(std::string_view s, bool def);
// The numeric boolean-to-text conversion: "-1" or "0".
std::string BoolToStr(bool b);
