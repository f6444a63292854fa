#include "UTxtFileLineCounter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "BomDetection.h"
#include "ConvertFileUtils.h"
#include "UReadOnlyFile.h"
#include "USysUtils.h"

namespace {

constexpr int64_t PieceSize = 4194304;

// Tallies of one-byte text: LF bytes, CR bytes and CR LF pairs; a pair may
// straddle two pieces (PrevCR). The line breaks are LF + CR - CR LF: every
// LF, and every CR that no LF follows.
struct TByteTally {
  int64_t LF = 0, CR = 0, CRLF = 0;
  bool PrevCR = false;

  void Add(const unsigned char* p, int64_t n) {
    if (n == 0) return;
    if (PrevCR && p[0] == '\n') ++CRLF;
    int64_t i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      unsigned lfm = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      unsigned crm = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
      if ((lfm | crm) == 0) continue;
      LF += __builtin_popcount(lfm);
      CR += __builtin_popcount(crm);
      CRLF += __builtin_popcount(crm & (lfm >> 1));
      // A CR in the last byte of this vector and an LF in the first of the next.
      if ((crm & 0x8000u) != 0 && i + 16 < n && p[i + 16] == '\n') ++CRLF;
    }
#endif
    for (; i < n; ++i) {
      LF += p[i] == '\n';
      CR += p[i] == '\r';
      if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++CRLF;
    }
    PrevCR = p[n - 1] == '\r';
  }
  int64_t Breaks() const { return LF + CR - CRLF; }
};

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
    TByteTally tally;
    int64_t pos = 0;
    unsigned char last = 0;
    while (pos < limit) {
      int64_t n = file->ReadAt(pos, buf.data(), std::min(PieceSize, limit - pos));
      if (n == 0) break;
      tally.Add(p, n);
      last = p[n - 1];
      pos += n;
    }
    const int64_t breaks = tally.Breaks();
    if (estimated) {
      result.Estimated = true;
      double e = std::nearbyint(static_cast<double>(size) / static_cast<double>(FEstimateLimit) *
                                static_cast<double>(breaks) / 1000.0);
      result.Count = static_cast<int64_t>(e) * 1000;
    } else {
      // NUL is text like any other byte: a NUL after the last break is a line.
      bool endsWithBreak = last == '\n' || last == '\r';
      result.Count = breaks + ((pos > 0 && !endsWithBreak) ? 1 : 0);
    }
  }
  if (result.Count < 1) result.Count = 1;  // a non-empty file has a line
  return result;
}
