// Counts the lines of a text file from its raw bytes, without decoding.
//
// Lines are counted as the block reader splits them: every LF, CR LF and
// lone CR ends a line (UTF-16 code units for UTF-16 files), and text after
// the last line break is one more line (NUL bytes are text like any other,
// also alone after the final line break). Files in a one-byte encoding that are larger than the
// limit (256 MiB) are estimated from their first 256 MiB; UTF-16 files are
// always counted whole.
#pragma once

#include <cstdint>
#include <string>

struct TCountLineResult {
  int64_t Count = 0;
  bool Estimated = false;
};

class TTxtFileLineCounter {
public:
  static constexpr int64_t DefaultEstimateLimit = 268435456;  // 256 MiB

  explicit TTxtFileLineCounter(const std::string& fileName, int64_t estimateLimit = DefaultEstimateLimit);
  // Counts now. A file that cannot be opened counts 0 lines.
  TCountLineResult Count() const;
  static TCountLineResult CountFile(const std::string& fileName);

  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  int64_t FEstimateLimit;
};
