/*
 * Splits a record with a state machine whose state and byte position are members, so Continue can
 * stop at the end of the text and later read on from there. Parse is Begin plus one Continue.
 * Values are kept as offset and length, into the text or, after a doubled quote, into the scratch,
 * so they survive a text that moves to another buffer and a scratch that grows. The word functions
 * at the end keep no state and build on GetNextWord.
 */
#include "ULineTextParser.h"

#include <cstring>

namespace {

// The tab is not skippable, so with a tab delimiter two tabs in a row still enclose an empty
// value.
inline bool IsSkippable(unsigned char b) { return b == ' ' || b == '\n' || b == '\r'; }

// The first position from i on that holds c, or n.
inline int64_t Find(const unsigned char* p, int64_t i, int64_t n, unsigned char c) {
  const void* hit = i < n ? std::memchr(p + i, c, static_cast<size_t>(n - i)) : nullptr;
  return hit ? static_cast<const unsigned char*>(hit) - p : n;
}

}  // namespace

void TLineTextParser::SetDelimiter(char c) { FDelimiter = c; }

void TLineTextParser::SetQuote(char c) { FQuote = c; }

void TLineTextParser::Parse() {
  Begin();
  Continue(FText);
}

void TLineTextParser::AssignTo(TStringList& list) const {
  list.Clear();
  for (int64_t i = 0; i < Count(); ++i) list.Add(Value(i));
}

void TLineTextParser::Begin() {
  FValues.clear();
  FScratch.clear();
  FState = TState::SkipBefore;
  FPos = 0;
  FUseScratch = false;
  FAfterDelimiter = false;
  FProvisional = false;
}

// Takes back the value that the last Continue closed early. The scratch is cut to its length
// before that close, which keeps the parts already unescaped for the value being resumed.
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
        // NUL means no delimiter, so a NUL byte in the data must not match here.
        if (delimiter != 0 && p[i] == delimiter) {
          ++i;
          FAfterDelimiter = true;
          FState = TState::SkipBefore;
          break;
        }
        // No delimiter stands here, yet a new value starts. With a blank as delimiter this is the
        // normal path, as the skipping above has already consumed it: "a b" gives a and b.
        goto StartValue;
      case TState::SkipBefore:
        while (i < n && IsSkippable(p[i])) ++i;
        if (i >= n) {
          more = false;
          break;
        }
      StartValue:
        FAfterDelimiter = false;
        if (quote != 0 && p[i] == quote) {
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
        // With no delimiter the value runs to the end of the text.
        i = delimiter != 0 ? Find(p, i, n, delimiter) : n;
        if (i >= n) {
          more = false;
          break;
        }
        // The length may be 0: in "a,,b" the second value starts on a delimiter and is stored
        // empty.
        AddValue(FValueStart, i - FValueStart, false);
        FState = TState::SkipAfter;
        break;
      case TState::Quoted:
        i = Find(p, i, n, quote);
        if (i >= n) {
          more = false;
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
          // The segment runs through the first quote of the pair and the second is skipped. For
          // "x""y" this appends x and one quote, and CloseQuoted later adds y.
          FScratch.append(text.data() + FSegmentStart, static_cast<size_t>(i - FSegmentStart));
          ++i;
          FSegmentStart = i;
          FState = TState::Quoted;
          break;
        }
        CloseQuoted(i - 1);
        FState = TState::SkipAfter;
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
      // The last byte is a quote that may close the value or begin a doubled pair. It is left out
      // for now; the state stays, so the next Continue decides by the byte that follows.
      CloseQuoted(n - 1);
      FProvisional = true;
      break;
    default:
      break;
  }
}

// "a,b," has Count 2 and gives 3 here, while "a,b" gives 2.
int64_t TLineTextParser::CountWithTrailingDelimiter() const {
  return Count() + ((FState == TState::SkipBefore && FAfterDelimiter) ? 1 : 0);
}

// Belongs after the last Continue of a record, because DropProvisional removes whatever value
// stands last.
void TLineTextParser::PadTo(int64_t n) {
  while (Count() < n) AddValue(0, 0, false);
}

size_t GetNextWord(std::string_view text, size_t pos, std::string& word) {
  const size_t n = text.size();
  // Reads 0 beyond the end, so the look-ahead and the skipping loop need no bounds checks.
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
    // Quoted and bare parts that touch form one word: ab"c d"e gives abc de.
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

// A negative index skips the loop and gives an empty word.
std::string GetWord(std::string_view text, int64_t index) {
  std::string word;
  size_t pos = 0;
  for (int64_t k = 0; k <= index; ++k) {
    pos = GetNextWord(text, pos, word);
    if (word.empty()) return std::string();
  }
  return word;
}
