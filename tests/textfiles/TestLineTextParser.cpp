/*
 * Covers the splitting of one record into values by TLineTextParser, and the small helpers for
 * words and delimiter names. The delimiter and quote are set first, then SetText and Parse fill
 * the values that Count and Value give out. A record that grows goes through Begin and repeated
 * Continue calls instead. ParseAll does the whole parse with a fresh parser; it serves the case
 * table and is the yardstick for the stepwise test.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "UDelimiterUtils.h"
#include "ULineTextParser.h"

namespace {

using TValues = std::vector<std::string>;

// Copies the values into strings of their own, so the result outlives the parser. A NUL delimiter
// turns splitting off and a NUL quote turns quoting off.
TValues ParseAll(std::string_view text, char delimiter, char quote) {
  TLineTextParser parser;
  parser.SetDelimiter(delimiter);
  parser.SetQuote(quote);
  parser.SetText(text);
  parser.Parse();
  TValues values;
  for (int64_t i = 0; i < parser.Count(); ++i) values.emplace_back(parser.Value(i));
  return values;
}

struct TParseCase {
  std::string Text;
  char Delimiter;
  char Quote;
  TValues Expected;
};

std::string Describe(const TParseCase& c) {
  std::string d = "text [";
  // Control bytes appear as decimal codes, TAB as <9>. Without the cast, UTF-8 bytes from 0x80 up
  // could be negative where char is signed and would be shown as codes too.
  for (char ch : c.Text) d += (static_cast<unsigned char>(ch) < 32) ? "<" + std::to_string(int(ch)) + ">" : std::string(1, ch);
  return d + "] delimiter " + std::to_string(int(c.Delimiter)) + " quote " + std::to_string(int(c.Quote));
}

}  // namespace

// With a blank delimiter a run of blanks separates once, while two TABs or commas enclose an empty
// value. In "ab"cd,e the closing quote ends the first value and cd starts another without a
// delimiter. Texts holding a NUL are built with an explicit length, as a plain literal would stop
// there. Literals such as "a\x01" "b" are split because the hex escape would otherwise take in the
// b.
TEST(LineTextParser, CaseTable) {
  const std::vector<TParseCase> cases = {
      {"a,,b", ',', '"', {"a", "", "b"}},
      {",a", ',', '"', {"", "a"}},
      {"a,b,", ',', '"', {"a", "b"}},                       // no empty last value
      {"a,b,,", ',', '"', {"a", "b", ""}},
      {"\"x,y\",z", ',', '"', {"x,y", "z"}},
      {"\"say \"\"hi\"\"\",1", ',', '"', {"say \"hi\"", "1"}},
      {"\"open,end", ',', '"', {"open,end"}},               // unterminated quote
      {"\"ab\"cd,e", ',', '"', {"ab", "cd", "e"}},           // bytes after a closing quote
      {"  a , b", ',', '"', {"a ", "b"}},                    // leading blanks go, trailing stay
      {"\"a\",b", ',', '\0', {"\"a\"", "b"}},               // quote NUL: quotes are ordinary
      {"a\t\tb", '\t', '"', {"a", "", "b"}},
      {"a   b", ' ', '"', {"a", "b"}},
      {"a \t b", ' ', '"', {"a", "\t", "b"}},               // TAB is part of a value
      {"a\r\nb,c", ',', '"', {"a\r\nb", "c"}},              // line break inside an unquoted value
      {"\"a\r\nb\",c", ',', '"', {"a\r\nb", "c"}},
      // Control bytes are data, NUL included.
      {"a\x01" "b,c", ',', '"', {"a\x01" "b", "c"}},
      {"a\x0B\x0C\x1B\x1A" "b,\x1A", ',', '"', {"a\x0B\x0C\x1B\x1A" "b", "\x1A"}},
      {"\x1B" "a,\x01", ',', '"', {"\x1B" "a", "\x01"}},
      {"a,b", '\0', '"', {"a,b"}},                           // no delimiter: one value
      {std::string("a,b\0c,d", 7), ',', '"', {"a", std::string("b\0c", 3), "d"}},
      {std::string("\"a\0b\",c", 7), ',', '"', {std::string("a\0b", 3), "c"}},
      {std::string("a\x0B" "b\0c d", 7), ' ', '"', {std::string("a\x0B" "b\0c", 5), "d"}},
      {"", ',', '"', {}},
      {" \r\n ", ',', '"', {}},
      {" \x02 ", ',', '"', {"\x02 "}},
      {"\"\"", ',', '"', {""}},
      {"\"\",\"\"", ',', '"', {"", ""}},
      {"\"a\"\"\"", ',', '"', {"a\""}},
      {"\"a\"  ,  b  ", ',', '"', {"a", "b  "}},
      {"caf\xC3\xA9;\xE2\x82\xAC;\xF0\x9F\x98\x80", ';', '"', {"caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
      {"'it''s',x", ',', '\'', {"it's", "x"}},
      // Values longer than sixteen bytes, with the byte that ends them at
      // various places.
      {std::string(20, 'a') + "\x02" + std::string(18, 'b') + ",c", ',', '"', {std::string(20, 'a') + "\x02" + std::string(18, 'b'), "c"}},
      {std::string(17, 'a') + "\t\r\n" + std::string(17, 'b') + "|x", '|', '"', {std::string(17, 'a') + "\t\r\n" + std::string(17, 'b'), "x"}},
      {std::string(31, 'a') + "\t" + std::string(16, 'b'), '\t', '"', {std::string(31, 'a'), std::string(16, 'b')}},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,1", ',', '"',
       {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "1"}},
      {"\"" + std::string(20, 'q') + "\"\"" + std::string(20, 'r') + "\",z", ',', '"', {std::string(20, 'q') + "\"" + std::string(20, 'r'), "z"}},
      {"\"" + std::string(40, 'q') + std::string(1, '\0') + "x\"", ',', '"', {std::string(40, 'q') + std::string(1, '\0') + "x"}},
  };
  for (const TParseCase& c : cases) EXPECT_EQ(ParseAll(c.Text, c.Delimiter, c.Quote), c.Expected) << Describe(c);
}

// A value with a doubled quote differs from its bytes in the text, so it can't be a plain slice of
// it. The first record has two such values, which must both hold at once; the second must show
// nothing left over from the first.
TEST(LineTextParser, DoubledQuotesAcrossRecordsReuseOneParser) {
  TLineTextParser parser;
  parser.SetDelimiter(',');
  parser.SetQuote('"');
  std::string first = "\"a\"\"b\",\"c\"\"d\"";
  parser.SetText(first);
  parser.Parse();
  ASSERT_EQ(parser.Count(), 2);
  EXPECT_EQ(parser.Value(0), "a\"b");
  EXPECT_EQ(parser.Value(1), "c\"d");
  std::string second = "x,\"y\"\"\"";
  parser.SetText(second);
  parser.Parse();
  ASSERT_EQ(parser.Count(), 2);
  EXPECT_EQ(parser.Value(0), "x");
  EXPECT_EQ(parser.Value(1), "y\"");
  // The old entry shows that AssignTo replaces the list's content and doesn't append.
  TStringList list{"old"};
  parser.AssignTo(list);
  EXPECT_EQ(list, (TStringList{"x", "y\""}));
}

// Feeding a text in growing prefixes gives, at every step, the values of a
// whole parse of that prefix, and in the end those of the whole text.
TEST(LineTextParser, StepwiseParsingMatchesWholeParsing) {
  // The fixed seed lets a failing round be repeated with the same standard library.
  std::mt19937 rng(20261212);
  const std::string alphabet = "ab ,\"\t\r\n\x01;";
  for (int round = 0; round < 400; ++round) {
    std::string text;
    int len = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int k = 0; k < len; ++k) text += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    // Every third round uses the blank delimiter, whose runs collapse, and the others the comma.
    const char delimiter = (round % 3 == 0) ? ' ' : ',';
    TLineTextParser stepwise;
    stepwise.SetDelimiter(delimiter);
    stepwise.SetQuote('"');
    // Begin is called once per text. Each Continue then gets the whole prefix so far, not just the
    // added bytes.
    stepwise.Begin();
    // Each prefix lives in a fresh buffer, as a growing record does.
    size_t at = 0;
    while (at < text.size()) {
      // Steps of 1 to 4 bytes can cut between the two quotes of a doubled quote. The first then
      // looks like a closing quote, and the next step has to correct the value.
      at = std::min(text.size(), at + std::uniform_int_distribution<size_t>(1, 4)(rng));
      std::string prefix = text.substr(0, at);
      stepwise.Continue(prefix);
      TValues got;
      for (int64_t i = 0; i < stepwise.Count(); ++i) got.emplace_back(stepwise.Value(i));
      // Stops at the first mismatch, since later steps carry on from the same parser state.
      ASSERT_EQ(got, ParseAll(prefix, delimiter, '"')) << "prefix of " << at << " bytes of round " << round;
    }
  }
}

TEST(LineTextParser, TrailingDelimiterCountsForCompleteness) {
  TLineTextParser parser;
  parser.SetDelimiter(',');
  parser.SetQuote('"');
  struct TCase {
    std::string Text;
    // After "1,2," Count is 2, as the last delimiter opens no value, but completeness counts 3.
    // Blanks behind it change nothing, while a TAB there is a real third value, so both give 3.
    int64_t Count, WithTrailing;
  } cases[] = {{"1,2,", 2, 3}, {"1,2, \t", 3, 3}, {"1,2,  ", 2, 3}, {"1,2", 2, 2}, {",", 1, 2}, {"", 0, 0}};
  for (const TCase& c : cases) {
    parser.SetText(c.Text);
    parser.Parse();
    EXPECT_EQ(parser.Count(), c.Count) << c.Text;
    EXPECT_EQ(parser.CountWithTrailingDelimiter(), c.WithTrailing) << c.Text;
  }
  parser.SetText("1");
  parser.Parse();
  // Fills up with empty values to three and leaves the parsed one in place.
  parser.PadTo(3);
  ASSERT_EQ(parser.Count(), 3);
  EXPECT_EQ(parser.Value(0), "1");
  EXPECT_EQ(parser.Value(2), "");
}

// CountWords leaves out the first word, so a lone "DEFINE" gives 0. GetWord counts from 0 and
// returns an empty string past the last word.
TEST(LineTextParser, WordHelpers) {
  EXPECT_EQ(CountWords("DEFINE name value"), 2);
  EXPECT_EQ(CountWords("DEFINE"), 0);
  EXPECT_EQ(CountWords(""), 0);
  EXPECT_EQ(GetWord("DEFINE name value", 0), "DEFINE");
  EXPECT_EQ(GetWord("DEFINE name value", 1), "name");
  EXPECT_EQ(GetWord("DEFINE name value", 3), "");
  EXPECT_EQ(GetWord("DEFINE \"two words\" x", 1), "two words");
  EXPECT_EQ(GetWord("\"a\"\"b\"", 0), "ab");  // no escape inside a section

  std::string word;
  std::string text = "\"\" a";
  // The empty quoted section is passed over: the word found is a, and the result is the position
  // behind it.
  EXPECT_EQ(GetNextWord(text, 0, word), text.size());
  EXPECT_EQ(word, "a");
  text = "  \"unterminated section";
  EXPECT_EQ(GetNextWord(text, 0, word), text.size());
  EXPECT_EQ(word, "unterminated section");
  // Starting at the end clears the word left by the previous call.
  EXPECT_EQ(GetNextWord(text, text.size(), word), text.size());
  EXPECT_EQ(word, "");
}

// Apart from the two names, the first byte of the text is taken and the rest ignored.
TEST(DelimiterUtils, TextForms) {
  EXPECT_EQ(DelimiterFromText("TAB"), '\t');
  EXPECT_EQ(DelimiterFromText("WHITESPACE"), ' ');
  EXPECT_EQ(DelimiterFromText("tab"), 't');  // names are compared exactly
  EXPECT_EQ(DelimiterFromText(";,"), ';');
  EXPECT_EQ(DelimiterFromText(""), '\0');
  EXPECT_EQ(DelimiterToText('\t'), "TAB");
  EXPECT_EQ(DelimiterToText(' '), "WHITESPACE");
  EXPECT_EQ(DelimiterToText('|'), "|");
  // NUL turns into a string of length one, not an empty one. The expected value needs the count,
  // since the literal "\0" would convert to an empty string.
  EXPECT_EQ(DelimiterToText('\0'), std::string(1, '\0'));
  EXPECT_EQ(QuoteFromText("\"x"), '"');
  EXPECT_EQ(QuoteFromText(""), '\0');
}
