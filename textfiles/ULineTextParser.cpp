#include "ULineTextParser.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline bool IsSkippable(unsigned char b) { return b >= 1 && b <= 32 && b != 9; }

// The first position from i on whose byte is in the stop table, or n.
// Sixteen bytes at a time while they last: a stop byte for an unquoted value
// is a control byte other than TAB, LF and CR, NUL, or the delimiter.
inline int64_t ScanUnquoted(const unsigned char* p, int64_t i, int64_t n, const bool* stop, unsigned char delimiter) {
#ifdef __SSE2__
  const __m128i c31 = _mm_set1_epi8(31), tab = _mm_set1_epi8(9), lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13),
                del = _mm_set1_epi8(static_cast<char>(delimiter));
  while (n - i >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, c31), v);
    __m128i allowed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
    __m128i hit = _mm_or_si128(_mm_andnot_si128(allowed, control), _mm_cmpeq_epi8(v, del));
    int m = _mm_movemask_epi8(hit);
    if (m != 0) return i + __builtin_ctz(static_cast<unsigned>(m));
    i += 16;
  }
#endif
  while (i < n && !stop[p[i]]) ++i;
  return i;
}

// The first quote or NUL from i on, or n.
inline int64_t ScanQuoted(const unsigned char* p, int64_t i, int64_t n, const bool* stop, unsigned char quote) {
#ifdef __SSE2__
  const __m128i q = _mm_set1_epi8(static_cast<char>(quote)), zero = _mm_setzero_si128();
  while (n - i >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, zero)));
    if (m != 0) return i + __builtin_ctz(static_cast<unsigned>(m));
    i += 16;
  }
#endif
  while (i < n && !stop[p[i]]) ++i;
  return i;
}

}  // namespace

void TLineTextParser::SetDelimiter(char c) {
  FDelimiter = c;
  FTablesBuilt = false;
}

void TLineTextParser::SetQuote(char c) {
  FQuote = c;
  FTablesBuilt = false;
}

void TLineTextParser::BuildTables() {
  const auto delimiter = static_cast<unsigned char>(FDelimiter);
  const auto quote = static_cast<unsigned char>(FQuote);
  for (int b = 0; b < 256; ++b) {
    FStop[b] = b == 0 || (b < 32 && b != 9 && b != 10 && b != 13) || (delimiter != 0 && b == delimiter);
    FQuotedStop[b] = b == 0 || (quote != 0 && b == quote);
  }
  FTablesBuilt = true;
}

void TLineTextParser::Parse() {
  Begin();
  Continue(FText);
}

void TLineTextParser::AssignTo(TStringList& list) const {
  list.Clear();
  for (int64_t i = 0; i < Count(); ++i) list.Add(Value(i));
}

void TLineTextParser::Begin() {
  if (!FTablesBuilt) BuildTables();
  FValues.clear();
  FScratch.clear();
  FState = TState::SkipBefore;
  FPos = 0;
  FUseScratch = false;
  FAfterDelimiter = false;
  FProvisional = false;
  FEndedAt = -1;
}

void TLineTextParser::DropProvisional() {
  if (!FProvisional) return;
  FValues.pop_back();
  FScratch.resize(static_cast<size_t>(FScratchMark));
  FProvisional = false;
}

void TLineTextParser::CloseQuoted(int64_t quotePos) {
  if (FUseScratch) {
    FScratch.append(FText.data() + FSegmentStart, static_cast<size_t>(quotePos - FSegmentStart));
    AddValue(FScratchStart, static_cast<int64_t>(FScratch.size()) - FScratchStart, true);
  } else {
    AddValue(FValueStart, quotePos - FValueStart, false);
  }
}

void TLineTextParser::Continue(std::string_view text) {
  if (!FTablesBuilt) BuildTables();
  DropProvisional();
  FText = text;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto n = static_cast<int64_t>(text.size());
  const auto delimiter = static_cast<unsigned char>(FDelimiter);
  const auto quote = static_cast<unsigned char>(FQuote);
  int64_t i = FPos;

  for (bool more = true; more;) {
    switch (FState) {
      case TState::SkipAfter:
        while (i < n && IsSkippable(p[i])) ++i;
        if (i >= n) {
          more = false;
          break;
        }
        if (delimiter != 0 && p[i] == delimiter) {
          ++i;
          FAfterDelimiter = true;
          FState = TState::SkipBefore;
          break;
        }
        goto StartValue;
      case TState::SkipBefore:
        while (i < n && IsSkippable(p[i])) ++i;
        if (i >= n) {
          more = false;
          break;
        }
      StartValue:
        FAfterDelimiter = false;
        if (p[i] == 0) {
          FState = TState::Ended;
          FEndedAt = i;
        } else if (quote != 0 && p[i] == quote) {
          ++i;
          FValueStart = FSegmentStart = i;
          FUseScratch = false;
          FState = TState::Quoted;
        } else {
          FValueStart = i;
          FState = TState::Unquoted;
        }
        break;
      case TState::Unquoted:
        i = ScanUnquoted(p, i, n, FStop, delimiter);
        if (i >= n) {
          more = false;
          break;
        }
        AddValue(FValueStart, i - FValueStart, false);
        FState = TState::SkipAfter;
        break;
      case TState::Quoted:
        i = ScanQuoted(p, i, n, FQuotedStop, quote);
        if (i >= n) {
          more = false;
          break;
        }
        if (p[i] == 0) {
          // NUL ends the text inside an unterminated quoted value.
          CloseQuoted(i);
          FState = TState::Ended;
          FEndedAt = i;
          break;
        }
        ++i;
        FState = TState::QuotedQuote;
        break;
      case TState::QuotedQuote:
        if (i >= n) {
          more = false;
          break;
        }
        if (p[i] == quote) {
          // A doubled quote: one quote character in the value.
          if (!FUseScratch) {
            FUseScratch = true;
            FScratchStart = static_cast<int64_t>(FScratch.size());
          }
          FScratch.append(text.data() + FSegmentStart, static_cast<size_t>(i - FSegmentStart));
          ++i;
          FSegmentStart = i;
          FState = TState::Quoted;
          break;
        }
        CloseQuoted(i - 1);
        FState = TState::SkipAfter;
        break;
      case TState::Ended:
        more = false;
        break;
    }
  }
  FPos = i;

  // A value still being read at the end of the text counts as it stands; the
  // next Continue takes it back and reads on.
  FScratchMark = static_cast<int64_t>(FScratch.size());
  switch (FState) {
    case TState::Unquoted:
      AddValue(FValueStart, n - FValueStart, false);
      FProvisional = true;
      break;
    case TState::Quoted:
      CloseQuoted(n);
      FProvisional = true;
      break;
    case TState::QuotedQuote:
      CloseQuoted(n - 1);
      FProvisional = true;
      break;
    default:
      break;
  }
}

int64_t TLineTextParser::CountWithTrailingDelimiter() const {
  return Count() + ((FState == TState::SkipBefore && FAfterDelimiter) ? 1 : 0);
}

void TLineTextParser::PadTo(int64_t n) {
  while (Count() < n) AddValue(0, 0, false);
}

size_t GetNextWord(std::string_view text, size_t pos, std::string& word) {
  const size_t n = text.size();
  auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
  size_t i = pos;
  for (;;) {
    while (at(i) >= 1 && at(i) <= 32) ++i;
    if (at(i) == '"' && at(i + 1) == '"') {
      i += 2;
      continue;
    }
    break;
  }
  word.clear();
  while (i < n) {
    unsigned char c = at(i);
    if (c == '"') {
      // A quoted section: to the next double quote or the end of the text.
      ++i;
      size_t start = i;
      while (i < n && at(i) != '"' && at(i) != 0) ++i;
      word.append(text.data() + start, i - start);
      if (at(i) == '"') ++i;
      else break;
      continue;
    }
    if (c <= 32) break;
    word.push_back(static_cast<char>(c));
    ++i;
  }
  return i;
}

int64_t CountWords(std::string_view text) {
  std::string word;
  size_t pos = GetNextWord(text, 0, word);
  int64_t count = 0;
  for (;;) {
    pos = GetNextWord(text, pos, word);
    if (word.empty()) return count;
    ++count;
  }
}

std::string GetWord(std::string_view text, int64_t index) {
  std::string word;
  size_t pos = 0;
  for (int64_t k = 0; k <= index; ++k) {
    pos = GetNextWord(text, pos, word);
    if (word.empty()) return std::string();
  }
  return word;
}
