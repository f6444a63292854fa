// Elapsed-time texts, remaining-time estimates, date placeholders in file
// names and four fixed date/time formats.
#pragma once

#include <cstdint>
#include <string>

#include "USysUtils.h"

// "hh:nn:ss" (seconds rounded half to even, minutes not carried, so 59,700 ms
// is "00:00:60") or "hh:nn:ss.zzz". Hours take as many digits as they need.
// Negative or not-a-number input counts as 0: the text is never negative.
std::string FormatElapsedTime(double milliseconds, bool withMilliseconds);

// elapsed / (done / total) - elapsed; 0 when done or total is 0 or negative,
// and never below 0 (done beyond total).
double EstimateRemainingTime(double elapsed, int64_t done, int64_t total);

// When text holds a "#", replaces every "#yyyy#", "#mm#", "#dd#", "#hh#",
// "#mi#" and "#ss#" (any letter case, in that order) by the parts of the
// current local date-time (taken once).
void ReplaceDatePlaceholders(std::string& text);
// The same with a given date-time.
void ReplaceDatePlaceholders(std::string& text, TDateTime now);

std::string FormatFileStamp(TDateTime dt);     // "yyyy_mm_dd_hh_nn_ss"
std::string FormatIsoDate(TDateTime dt);       // "yyyy-mm-dd"
std::string FormatIsoTime(TDateTime dt);       // "hh:nn:ss"
std::string FormatIsoDateTime(TDateTime dt);   // "yyyy-mm-dd hh:nn:ss"
