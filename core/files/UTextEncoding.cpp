/*
 * Checks UTF-8 and converts Windows-1252 and UTF-16 to UTF-8. Both checkers skip ASCII in blocks
 * and leave the decision on other bytes to WellFormedLength, so they agree on what is valid. Both
 * converters enlarge the output to its worst case, write through a raw pointer and finally cut the
 * string to what was written.
 */
#include "UTextEncoding.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  // memcpy allows a load from an address that is not aligned to eight bytes.
  std::memcpy(&v, p, 8);
  return v;
}

// Length of the sequence a lead byte starts (0 for a byte that cannot lead).
inline int Utf8SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xC2) return 0;  // continuation byte or overlong two-byte lead
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  if (c < 0xF5) return 4;
  return 0;
}

// Writes one to four bytes and returns the position after them. It checks no bounds, so the caller
// must have reserved the room. Surrogates are not refused but come out as three bytes, which
// AppendUtf16AsUtf8 relies on.
inline char* PutUtf8(char* d, uint32_t cp) {
  if (cp < 0x80) {
    *d++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *d++ = static_cast<char>(0xC0 | (cp >> 6));
    *d++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *d++ = static_cast<char>(0xE0 | (cp >> 12));
    *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *d++ = static_cast<char>(0xF0 | (cp >> 18));
    *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return d;
}

// Windows-1252 bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

namespace {

// The length of the well-formed character that begins at p[i] (at most n
// bytes available), or 0 when none begins there.
inline int WellFormedLength(const unsigned char* p, size_t i, size_t n) {
  unsigned char c = p[i];
  if (c < 0x80) return 1;
  int len = Utf8SequenceLength(c);
  // The whole sequence must fit before any later byte is read.
  if (len == 0 || i + len > n) return 0;
  unsigned char c1 = p[i + 1];
  if ((c1 & 0xC0) != 0x80) return 0;
  // Beyond the continuation pattern, only the second byte has a narrower range after certain
  // leads. For example, ED A0 80 would encode U+D800 and fails because A0 is above 9F.
  if (len >= 3) {
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 > 0x9F) return 0;   // surrogate
    if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c == 0xF4 && c1 > 0x8F) return 0;   // above U+10FFFF
    if ((p[i + 2] & 0xC0) != 0x80) return 0;
    if (len == 4 && (p[i + 3] & 0xC0) != 0x80) return 0;
  }
  return len;
}

}  // namespace

bool FindUtf8Errors(const char* data, size_t n, size_t base, std::vector<size_t>& errors) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  bool multiByte = false;
  size_t i = 0;
  while (i < n) {
    while (i + 8 <= n && (Load64(p + i) & 0x8080808080808080ULL) == 0) i += 8;
    if (i >= n) break;
    int len = WellFormedLength(p, i, n);
    if (len == 0) {
      errors.push_back(base + i);
      // Advances one byte only, so the rest of a broken sequence is judged afresh: E2 82 41
      // reports offsets 0 and 1, then accepts 41 as ASCII.
      ++i;
    } else {
      if (len > 1) multiByte = true;
      i += static_cast<size_t>(len);
    }
  }
  return multiByte;
}

bool IsValidUtf8(const char* data, size_t n, bool* multiByte) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  bool sawMultiByte = false;
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII go sixteen bytes at a time.
#ifdef __SSE2__
    while (i + 16 <= n && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0) i += 16;
#endif
    while (i + 8 <= n && (Load64(p + i) & 0x8080808080808080ULL) == 0) i += 8;
    if (i >= n) break;
    unsigned char c = p[i];
    // An ASCII byte gets here when its block also holds a non-ASCII byte or fewer than eight bytes
    // remain.
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = WellFormedLength(p, i, n);
    // On this path *multiByte is left untouched.
    if (len == 0) return false;
    sawMultiByte = true;
    i += static_cast<size_t>(len);
  }
  if (multiByte) *multiByte = sawMultiByte;
  return true;
}

size_t Utf8IncompleteTail(const char* data, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  // Three bytes back are enough, since a cut sequence has at most three of its four bytes.
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    unsigned char c = p[n - back];
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
    if (c < 0xC0) return 0;            // ASCII ends the look-back
    int len = Utf8SequenceLength(c);
    // An ending E2 82 gives 2, because the lead wants three bytes and two are there; E2 82 AC is
    // complete and gives 0.
    return (len > 0 && static_cast<size_t>(len) > back) ? back : 0;
  }
  return 0;
}

void AppendAnsiAsUtf8(std::string& out, const char* data, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  size_t old = out.size();
  // Three bytes per input byte is the worst case: 0x80 becomes U+20AC, written as E2 82 AC.
  out.resize(old + 3 * n);
  char* d = out.data() + old;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (c < 0x80) {
      *d++ = static_cast<char>(c);
    } else {
      // From 0xA0 on, the byte is its own code point, so E9 becomes C3 A9.
      d = PutUtf8(d, c < 0xA0 ? Cp1252High[c - 0x80] : c);
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
}

void AppendUtf16AsUtf8(std::string& out, const char* data, size_t n, bool bigEndian, std::vector<size_t>& errors) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  size_t units = n / 2;
  size_t old = out.size();
  // Each unit gives at most three bytes (a pair of units at most four).
  out.resize(old + 3 * units + 3);
  char* d = out.data() + old;
  auto unit = [&](size_t k) -> uint32_t {
    return bigEndian ? (uint32_t(p[2 * k]) << 8) | p[2 * k + 1] : (uint32_t(p[2 * k + 1]) << 8) | p[2 * k];
  };
  for (size_t k = 0; k < units; ++k) {
    uint32_t u = unit(k);
    if (u < 0x80) {
      *d++ = static_cast<char>(u);
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate in the last unit gets 0 as its partner and so counts as unpaired.
      uint32_t lo = k + 1 < units ? unit(k + 1) : 0;
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The second unit is then skipped.
        d = PutUtf8(d, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++k;
      } else {
        // The offset is taken before writing and counts from the start of out, including text that
        // was there before the call.
        errors.push_back(static_cast<size_t>(d - out.data()));
        d = PutUtf8(d, u);
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      errors.push_back(static_cast<size_t>(d - out.data()));
      d = PutUtf8(d, u);
    } else {
      d = PutUtf8(d, u);
    }
  }
  // The odd byte fits in the three spare bytes reserved above.
  if (n % 2 != 0) {
    errors.push_back(static_cast<size_t>(d - out.data()));
    *d++ = static_cast<char>(p[n - 1]);
  }
  out.resize(static_cast<size_t>(d - out.data()));
}
