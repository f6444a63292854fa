#include "UTxtFileLineCounter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "BomDetection.h"
#include "ConvertFileUtils.h"
#include "UReadOnlyFile.h"
#include "USysUtils.h"

namespace {

constexpr int64_t PieceSize = 4194304;

// Line breaks in one-byte text: LF, CR LF and lone CR. prevCR carries a CR
// that ended the previous piece.
int64_t CountByteBreaks(const unsigned char* p, int64_t n, bool& prevCR) {
  int64_t lf = 0, cr = 0, crlf = 0;
  if (n == 0) return 0;
  if (prevCR && p[0] == '\n') ++crlf;
  for (int64_t i = 0; i < n; ++i) {
    lf += p[i] == '\n';
    cr += p[i] == '\r';
  }
  for (int64_t i = 0; i + 1 < n; ++i) crlf += (p[i] == '\r') & (p[i + 1] == '\n');
  // A CR that ended the previous piece was not counted there.
  int64_t breaks = lf + cr - crlf + (prevCR ? 1 : 0);
  // ... and this piece's own final CR is counted later.
  if (p[n - 1] == '\r') --breaks;
  prevCR = p[n - 1] == '\r';
  return breaks;
}

}  // namespace

TTxtFileLineCounter::TTxtFileLineCounter(const std::string& fileName, int64_t estimateLimit)
    : FFileName(fileName), FEstimateLimit(estimateLimit > 0 ? estimateLimit : DefaultEstimateLimit) {}

TCountLineResult TTxtFileLineCounter::CountFile(const std::string& fileName) {
  return TTxtFileLineCounter(fileName).Count();
}

TCountLineResult TTxtFileLineCounter::Count() const {
  TCountLineResult result;
  std::string encoding;
  std::unique_ptr<TReadOnlyFile> file;
  try {
    encoding = DetectFileEncoding(FFileName);
    file = std::make_unique<TReadOnlyFile>(FFileName);
  } catch (const Exception&) {
    return result;
  }
  const int64_t size = file->Size();
  if (size == 0) return result;
  std::string buf(static_cast<size_t>(std::min(PieceSize, size)), '\0');
  const auto* p = reinterpret_cast<const unsigned char*>(buf.data());

  if (encoding == ENC_UNICODE || encoding == ENC_UNICODE_BE) {
    const bool be = encoding == ENC_UNICODE_BE;
    int64_t breaks = 0;
    bool prevCR = false;
    unsigned lastUnit = 0;
    int64_t pos = 0;
    const int64_t whole = size & ~int64_t(1);
    while (pos < whole) {
      int64_t n = file->ReadAt(pos, buf.data(), std::min<int64_t>(PieceSize, whole - pos)) & ~int64_t(1);
      if (n == 0) break;
      for (int64_t i = 0; i < n; i += 2) {
        unsigned u = be ? (unsigned(p[i]) << 8) | p[i + 1] : (unsigned(p[i + 1]) << 8) | p[i];
        if (u == '\n') {
          ++breaks;  // also ends a CR LF
        } else if (prevCR) {
          ++breaks;  // the CR before this unit stood alone
        }
        prevCR = u == '\r';
        lastUnit = u;
      }
      pos += n;
    }
    if (prevCR) ++breaks;
    // Text after the last break (an odd trailing byte included) is a line.
    bool tail = (pos > 0 && lastUnit != '\n' && lastUnit != '\r') || (size % 2 != 0);
    result.Count = breaks + (tail ? 1 : 0);
  } else {
    const bool estimated = size > FEstimateLimit;
    const int64_t limit = estimated ? FEstimateLimit : size;
    int64_t breaks = 0;
    bool prevCR = false;
    int64_t pos = 0;
    unsigned char last = 0, beforeLast = 0;
    while (pos < limit) {
      int64_t n = file->ReadAt(pos, buf.data(), std::min(PieceSize, limit - pos));
      if (n == 0) break;
      breaks += CountByteBreaks(p, n, prevCR);
      beforeLast = n >= 2 ? p[n - 2] : last;
      last = p[n - 1];
      pos += n;
    }
    if (prevCR) ++breaks;
    if (estimated) {
      result.Estimated = true;
      double e = std::nearbyint(static_cast<double>(size) / static_cast<double>(FEstimateLimit) *
                                static_cast<double>(breaks) / 1000.0);
      result.Count = static_cast<int64_t>(e) * 1000;
    } else {
      bool endsWithBreak = last == '\n' || last == '\r';
      bool trailingNul = last == 0 && pos >= 2 && (beforeLast == '\n' || beforeLast == '\r');
      result.Count = breaks + ((pos > 0 && !endsWithBreak && !trailingNul) ? 1 : 0);
    }
  }
  if (result.Count < 1) result.Count = 1;  // a non-empty file has a line
  return result;
}
