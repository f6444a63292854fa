// Splits the text of one record of a delimited file into its values by a
// one-byte delimiter and a one-byte quote (NUL: none), and three helpers that
// split a command-line-like text into blank-separated words.
//
// Values are views into the record text, except quoted values holding a
// doubled quote, which live in the parser's own reused scratch buffer. One
// parser serves all records of a reader; parsing allocates nothing once its
// buffers have grown to the largest record.
//
// Splitting rules (bytes; a multi-byte UTF-8 character never matches):
// - skippable bytes are the blank, CR and LF; they are skipped before a
//   value, after a value and after a delimiter;
// - a value that starts with the quote runs to the first quote not followed
//   by another one; a doubled quote stands for one quote; every other byte
//   inside belongs to the value; without a closing quote the value runs to
//   the end of the text;
// - any other value runs up to the delimiter: blanks, line breaks and every
//   control byte (NUL, VT, FF, ESC, Ctrl-Z ...) are data;
// - a delimiter at the end gives no empty last value ("a,b," is a and b).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UStringList.h"

class TLineTextParser {
public:
  TLineTextParser() = default;

  // The text is held as a view: it must stay alive while values are used.
  void SetText(std::string_view text) { FText = text; }
  void SetDelimiter(char c);
  void SetQuote(char c);
  std::string_view Text() const { return FText; }
  char Delimiter() const { return FDelimiter; }
  char Quote() const { return FQuote; }

  // Replaces the values by those of Text.
  void Parse();
  // list := a copy of the values.
  void AssignTo(TStringList& list) const;

  int64_t Count() const { return static_cast<int64_t>(FValues.size()); }
  // Value i (0 <= i < Count), valid until the next Parse, Begin or Continue.
  std::string_view Value(int64_t i) const {
    const TSpan& s = FValues[static_cast<size_t>(i)];
    return std::string_view((s.InScratch ? FScratch.data() : FText.data()) + s.Offset, s.Length);
  }

  // Parsing a record that grows line by line: Begin, then Continue with the
  // whole text so far each time more was added. The text so far must begin
  // with the text given before (it may live in another buffer); the scan
  // resumes where it stopped, so a record of many lines is scanned once.
  // After each Continue the values are those of the text so far.
  void Begin();
  void Continue(std::string_view text);
  // Count, plus one when the text so far ends with a delimiter (and what may
  // follow it is skippable): the empty value such a record is still owed.
  int64_t CountWithTrailingDelimiter() const;
  // Appends empty values up to n values.
  void PadTo(int64_t n);
  // The text so far ends inside a quoted value that is not closed: the
  // offset of its opening quote in the text, or -1.
  int64_t OpenQuoteAt() const { return FState == TState::Quoted ? FValueStart - 1 : -1; }

private:
  enum class TState { SkipBefore, SkipAfter, Unquoted, Quoted, QuotedQuote };
  struct TSpan {
    int64_t Offset;
    int64_t Length;
    bool InScratch;
  };

  void DropProvisional();
  void AddValue(int64_t offset, int64_t length, bool inScratch) { FValues.push_back({offset, length, inScratch}); }
  // Ends the quoted value whose closing quote is at quotePos.
  void CloseQuoted(int64_t quotePos);

  std::string_view FText;
  char FDelimiter = 0;
  char FQuote = 0;

  std::vector<TSpan> FValues;
  std::string FScratch;

  // Where a stepwise scan stands.
  TState FState = TState::SkipBefore;
  int64_t FPos = 0;
  int64_t FValueStart = 0;    // first byte of the value being read
  int64_t FSegmentStart = 0;  // quoted value: first byte not yet in the scratch
  bool FUseScratch = false;   // quoted value: a doubled quote was seen
  int64_t FScratchStart = 0;
  bool FAfterDelimiter = false;
  bool FProvisional = false;  // the last value is the one still being read
  int64_t FScratchMark = 0;
};

// Word helpers. A word runs up to a byte of value 32 or less that is not
// inside a double-quoted section; the quotes are not part of it. Leading
// blanks and control bytes and empty "" pairs before a word are skipped.
// Stores the word that starts at or after pos and returns the position behind
// it (word is empty at the end of the text).
size_t GetNextWord(std::string_view text, size_t pos, std::string& word);
// The number of words after the first one.
int64_t CountWords(std::string_view text);
// The word with that 0-based index, or empty.
std::string GetWord(std::string_view text, int64_t index);
