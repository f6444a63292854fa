/*
 * Finds which date shape a text has by trying a fixed table of patterns in order. On construction
 * JoinPieces expands the block names in each pattern and the result is compiled, so the rows keep
 * the table's order and a row's index identifies its shape from then on. A value is trimmed,
 * upper-cased and unquoted before matching, because the patterns are written with capital T, Z,
 * GMT and UTC. The parser keeps the row indexes and reads the expressions and blocks to learn
 * which capture group holds which date part.
 */
#include "UDateFormatDetector.h"

#include "UCharUtils.h"
#include "UDelimiterUtils.h"

#include <utility>

#include "USysUtils.h"

namespace {

// Each block is exactly one capture group with a text of its own. The parser's GroupParts finds
// the meaning of a group by comparing this text and steps over the block as a whole, so a second
// capture group inside a block, or two blocks with the same text, would shift or mix up the date
// parts. The blocks test the shape only: whether a 31st of February exists is left to the encoding
// of the parts.
const std::vector<TDateRegexBlock> KBlocks = {
    {"YEAR_4_REG", R"((\d{4}))"},
    {"YEAR_2_REG", R"((\d{2}))"},
    {"MONTH_D_REG", R"((1[0-2]|0?[0-9]))"},
    {"MONTH_D_2_REG", R"((1[0-2]|0[0-9]))"},
    {"MONTH_W_REG", R"(([^\d\s\-\\]*))"},
    {"DAY_REG", R"(([1|2][0-9]|3[0-1]|0?[0-9]))"},
    {"DAY_2_REG", R"(([1|2][0-9]|3[0-1]|0[0-9]))"},
    {"HOUR_REG", R"((2[0-4]|1[0-9]|0?[0-9]))"},
    {"MINUTE_REG", R"(([0-5]?[0-9]))"},
    {"SECOND_REG", R"((0?[0-9]|[1-5][0-9]))"},
    {"F3_REG", R"((\d{3}))"},
    {"F6_REG", R"((\d{6}))"},
    {"F7_REG", R"((\d{7}))"},
    {"F9_REG", R"((\d{9}))"},
};

// Each pattern is written as pieces separated by blanks; a piece that names a
// block stands for the block's expression, every other piece is expression
// text as it stands.
struct TRowSource {
  // The name reported for a match. The parsers translate it and look the row up by it again, so a
  // second row of the same name would not be found by name.
  const char* Format;
  // A blank here only separates pieces and is gone after joining; a blank in the value has to be
  // written as \s. A sign set apart still applies to the block before it: MINUTE_REG ? becomes
  // ([0-5]?[0-9])?, an optional group.
  const char* Pieces;
};

// The order decides between shapes that overlap. 01/02/2024 fits both mm/dd/yyyy and dd/mm/yyyy
// and takes the first, while 13/02/2024 fails there on month 13 and falls through to the second.
// 202401 fails yymmdd on month 24 and reaches yyyymm, but 201201 stops at yymmdd. 0.5 has to meet
// Excel Time before the wider Excel DateTime. Moving a row can change what existing values are
// taken for.
const TRowSource KRows[] = {
    {"ISODate", R"(^ ISODATE)"},
    {"mm/dd/yyyy", R"(^ MONTH_D_REG / DAY_REG / YEAR_4_REG $)"},
    {"yyyy.mm.dd", R"(^ YEAR_4_REG \. MONTH_D_REG \. DAY_REG $)"},
    {"dd/mm/yyyy", R"(^ DAY_REG / MONTH_D_REG / YEAR_4_REG $)"},
    {"dd.mm.yyyy", R"(^ DAY_REG \. MONTH_D_REG \. YEAR_4_REG $)"},
    {"dd-mm-yyyy", R"(^ DAY_REG - MONTH_D_REG - YEAR_4_REG $)"},
    {"dd mon yyyy", R"(^ DAY_REG \s+ MONTH_W_REG \s+ YEAR_4_REG $)"},
    {"mon dd, yyyy", R"(^ MONTH_W_REG \s+ DAY_REG ,\s+ YEAR_4_REG $)"},
    {"mm-dd-yyyy", R"(^ MONTH_D_REG - DAY_REG - YEAR_4_REG $)"},
    {"yyyy/mm/dd", R"(^ YEAR_4_REG / MONTH_D_REG / DAY_REG $)"},
    {"yyyymmdd", R"(^ (19|20) YEAR_2_REG MONTH_D_2_REG DAY_2_REG $)"},
    {"mm/dd/yy", R"(^ MONTH_D_REG / DAY_REG / YEAR_2_REG $)"},
    {"yy.mm.dd", R"(^ YEAR_2_REG \. MONTH_D_REG \. DAY_REG $)"},
    {"dd/mm/yy", R"(^ DAY_REG / MONTH_D_REG / YEAR_2_REG $)"},
    {"dd.mm.yy", R"(^ DAY_REG \. MONTH_D_REG \. YEAR_2_REG $)"},
    {"dd-mm-yy", R"(^ DAY_REG - MONTH_D_REG - YEAR_2_REG $)"},
    {"dd mon yy", R"(^ DAY_REG \s+ MONTH_W_REG \s+ YEAR_2_REG $)"},
    {"mon dd, yy", R"(^ MONTH_W_REG \s+ DAY_REG ,\s+ YEAR_2_REG $)"},
    {"mm-dd-yy", R"(^ MONTH_D_REG - DAY_REG - YEAR_2_REG $)"},
    {"yy/mm/dd", R"(^ YEAR_2_REG / MONTH_D_REG / DAY_REG $)"},
    {"yymmdd", R"(^ YEAR_2_REG MONTH_D_2_REG DAY_2_REG $)"},
    {"yyyy-mm-dd", R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG $)"},
    {"dd-mon-yy", R"(^ DAY_REG - MONTH_W_REG - YEAR_2_REG $)"},
    {"dy, dd mon yyyy", R"(^ \w{3},\s+ DAY_REG \s+ MONTH_W_REG \s+ YEAR_4_REG $)"},
    {"dd.mm.yyyy.", R"(^ DAY_REG \. MONTH_D_REG \. YEAR_4_REG \. $)"},
    {"yyyy:mm:dd", R"(^ YEAR_4_REG : MONTH_D_REG : DAY_REG $)"},
    {"yyyymm", R"(^ (19|20) YEAR_2_REG MONTH_D_2_REG $)"},
    {"yyyy-mm", R"(^ YEAR_4_REG - MONTH_D_2_REG $)"},
    {"hh24:mi:ss", R"(^ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyymmddhh24miss", R"(^ YEAR_4_REG MONTH_D_2_REG DAY_2_REG HOUR_REG MINUTE_REG SECOND_REG $)"},
    {"yyyy-mm-dd hh24:mi:ss", R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy-mm-dd hh24:mi", R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG $)"},
    {"yyyymmdd hh24:mi:ss", R"(^ YEAR_4_REG MONTH_D_2_REG DAY_2_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy mm dd hh24:mi:ss",
     R"(^ YEAR_4_REG \s+ MONTH_D_REG \s+ DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"dd/mm/yyyy hh24:mi:ss", R"(^ DAY_REG / MONTH_D_REG / YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"mm.dd.yyyy hh24.mi.ss",
     R"(^ MONTH_D_REG \. DAY_REG \. YEAR_4_REG \s+ HOUR_REG \. MINUTE_REG \. SECOND_REG $)"},
    {"yyyy/mm/dd hh24:mi", R"(^ YEAR_4_REG / MONTH_D_REG / DAY_REG \s+ HOUR_REG : MINUTE_REG $)"},
    {"dd/mm/yyyy hh24:mi", R"(^ DAY_REG / MONTH_D_REG / YEAR_4_REG \s+ HOUR_REG : MINUTE_REG $)"},
    {"yyyy-mm-ddThh24:mi:ss", R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"dd.mm.yyyy. hh24:mi:ss",
     R"(^ DAY_REG \. MONTH_D_REG \. YEAR_4_REG \.\s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"dd.mm.yyyy hh24:mi:ss",
     R"(^ DAY_REG \. MONTH_D_REG \. YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy/mm/dd hh24:mi:ss", R"(^ YEAR_4_REG / MONTH_D_REG / DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"mm/dd/yy hh24:mi:ss", R"(^ MONTH_D_REG / DAY_REG / YEAR_2_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    // The groups run day, month, year, as the format's name says: values are
    // converted by the name, so a pattern in another order would swap them.
    {"dd-mm-yy hh24:mi", R"(^ DAY_REG - MONTH_D_REG - YEAR_2_REG \s+ HOUR_REG : MINUTE_REG $)"},
    {"dd/mm/yyyy hh24.mi", R"(^ DAY_REG / MONTH_D_REG / YEAR_4_REG \s+ HOUR_REG \. MINUTE_REG $)"},
    {"yyyy_mm_dd_hh24:mi:ss", R"(^ YEAR_4_REG _ MONTH_D_REG _ DAY_REG _ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy_mm_dd hh24:mi:ss", R"(^ YEAR_4_REG _ MONTH_D_REG _ DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy_mm_dd hh24_mi_ss", R"(^ YEAR_4_REG _ MONTH_D_REG _ DAY_REG \s+ HOUR_REG _ MINUTE_REG _ SECOND_REG $)"},
    {"yyyy:mm:dd hh24:mi:ss", R"(^ YEAR_4_REG : MONTH_D_REG : DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy-mm-dd hh24:mi:ss.f",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \.(\d) $)"},
    {"yyyy-mm-dd hh24:mi:ss.ff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. YEAR_2_REG $)"},
    {"dd mon yyyy hh24:mi:ss:fff",
     R"(^ DAY_REG \s+ MONTH_W_REG \s+ YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG : F3_REG $)"},
    {"hh24:mi:ss:fff", R"(^ HOUR_REG : MINUTE_REG : SECOND_REG : F3_REG $)"},
    {"yyyy-mm-dd hh24:mi:ss.fff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F3_REG $)"},
    {"yyyy-mm-ddThh24:mi:ss.fff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG \. F3_REG $)"},
    {"yyyy.mm.dd hh24:mi:ss.fff",
     R"(^ YEAR_4_REG . MONTH_D_REG . DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F3_REG $)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG \. F6_REG $)"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG - HOUR_REG \. MINUTE_REG \. SECOND_REG \. F6_REG $)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F6_REG $)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F7_REG $)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F9_REG $)"},
    {"mm/dd/yy hh:mi:ss AM",
     R"(^ MONTH_D_REG / DAY_REG / YEAR_2_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+([^\d\s]*) $)"},
    // A time with an AM/PM word is a 12-hour time.
    {"hh:mi:ss AM", R"(^ HOUR_REG : MINUTE_REG : SECOND_REG \s+([^\d\s]*) $)"},
    {"mon dd yyyy hh:miAM", R"(^ MONTH_W_REG \s+ DAY_REG \s+ YEAR_4_REG \s+ HOUR_REG : MINUTE_REG ([^\d\s]*) $)"},
    {"mon dd yyyy hh:mi:ss:fffAM",
     R"(^ MONTH_W_REG \s+ DAY_REG \s+ YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG : F3_REG ([^\d\s]*) $)"},
    {"yyyy/mm/dd AM hh:mi:ss",
     R"(^ YEAR_4_REG / MONTH_D_REG / DAY_REG \s+([^\d\s]*)\s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"yyyy-mm-dd AM hh:mi:ss",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+([^\d\s]*)\s+ HOUR_REG : MINUTE_REG : SECOND_REG $)"},
    {"mm/dd/yyyy hh:mi:ss AM",
     R"(^ MONTH_D_REG / DAY_REG / YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+([^\d\s]*) $)"},
    {"dd/mm/yyyy hh:mi:ss AM",
     R"(^ DAY_REG / MONTH_D_REG / YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+([^\d\s]*) $)"},
    {"mm/dd/yy hh:mi AM", R"(^ MONTH_D_REG / DAY_REG / YEAR_2_REG \s+ HOUR_REG : MINUTE_REG \s+([^\d\s]*) $)"},
    {"yyyy-mm-dd hh24:mi:ssZ",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG Z $)"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG Z $)"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG \. F3_REG Z $)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG \. F6_REG Z $)"},
    {"dd/mon/yyyy:hh24:mi:ss TZR",
     R"(^ DAY_REG / MONTH_W_REG / YEAR_4_REG : HOUR_REG : MINUTE_REG : SECOND_REG \s+[+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F7_REG \s+[+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \. F6_REG [+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"dy, dd mon yyyy hh24:mi:ss TZR",
     R"(^ \w{3},\s+ DAY_REG \s+ MONTH_W_REG \s+ YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+[+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR",
     R"(^ \w{3}\s+ MONTH_W_REG \s+ DAY_REG \s+ YEAR_4_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+(GMT)[+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"dy mon dd hh24:mi:ss TZR yyyy",
     R"(^ \w{3}\s+ MONTH_W_REG \s+ DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+[+|-]? HOUR_REG :? MINUTE_REG ?\s+ YEAR_4_REG $)"},
    {"yyyy-mm-dd hh24:mi:ssTZR",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG [+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"yyyy-mm-ddThh24:mi:ssTZR",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG [+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG T HOUR_REG : MINUTE_REG : SECOND_REG \. F3_REG [+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"yyyy:mm:dd hh24:mi:ssTZR",
     R"(^ YEAR_4_REG : MONTH_D_REG : DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG [+|-]? HOUR_REG :? MINUTE_REG ? $)"},
    {"yyyy-mm-dd hh24:mi:ss UTC",
     R"(^ YEAR_4_REG - MONTH_D_REG - DAY_REG \s+ HOUR_REG : MINUTE_REG : SECOND_REG \s+(UTC) $)"},
    {"Excel Time", R"(^ 0\.(\d*) $)"},
    {"Excel Date", R"(^ (\d{1,5}) $)"},
    {"Excel DateTime", R"(^ (\d{1,5})\.(\d*) $)"},
};

// Only a whole piece is looked up. ^ YEAR_4_REG - MONTH_D_2_REG $ becomes
// ^(\d{4})-(1[0-2]|0[0-9])$, whereas a name glued to other text, such as YEAR_4_REG$, would stay
// in the expression as plain letters.
std::string JoinPieces(std::string_view pieces) {
  std::string out;
  size_t i = 0;
  while (i < pieces.size()) {
    size_t j = pieces.find(' ', i);
    // The last piece has no blank behind it and runs to the end.
    if (j == std::string_view::npos) j = pieces.size();
    const std::string_view piece = pieces.substr(i, j - i);
    bool isBlock = false;
    for (const TDateRegexBlock& b : KBlocks) {
      if (piece == b.Name) {
        out += b.Expression;
        isBlock = true;
        break;
      }
    }
    if (!isBlock) out += piece;
    // Steps over the blank; behind the last piece this passes the end and stops the loop. Two
    // blanks in a row give an empty piece, which adds nothing.
    i = j + 1;
  }
  return out;
}


}  // namespace

// Shared with the parser, so that both sides use the same block texts.
const std::vector<TDateRegexBlock>& TDateFormatDetector::Blocks() { return KBlocks; }

TDateFormatDetector::TDateFormatDetector() {
  FRows.reserve(std::size(KRows));
  for (const TRowSource& src : KRows) {
    std::string expr = JoinPieces(src.Pieces);
    // Compiled before expr is moved into the row. The text is kept beside the compiled form
    // because the parser analyses its groups and hands it out through FormatRegex.
    TRegex re(expr);
    FRows.push_back(TRow{src.Format, std::move(expr), std::move(re)});
  }
}

TDateFormatDetector::~TDateFormatDetector() = default;

std::string TDateFormatDetector::Normalize(std::string_view value) {
  std::string text;
  NormalizeInto(value, text);
  return text;
}

// The order matters for nested quotes: a date in single quotes inside double quotes loses both
// pairs, but double quotes inside single quotes stay, since they are looked for first.
void TDateFormatDetector::NormalizeInto(std::string_view value, std::string& out) {
  out.assign(TrimView(value));
  // Only ASCII letters are changed, byte by byte, so accented letters of local month names keep
  // their case and the length stays the same.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  UnquoteInPlace(out, '"');
  UnquoteInPlace(out, '\'');
}

int64_t TDateFormatDetector::DetectRow(std::string_view value) const {
  if (value.empty()) return -1;
  const std::string v = Normalize(value);
  // A value of nothing but blanks is empty only now.
  if (v.empty()) return -1;
  // The search stops at the first hit; a value that fits no row costs a test of the whole table.
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Regex.IsMatch(v)) return static_cast<int64_t>(i);
  return -1;
}

// Cannot Detect is a text and not an empty string, so callers have to compare with it before using
// the result as a format.
std::string TDateFormatDetector::Detect(std::string_view value) const {
  const int64_t row = DetectRow(value);
  return row < 0 ? std::string(DateFormats::CannotDetect) : FRows[static_cast<size_t>(row)].Format;
}

bool TDateFormatDetector::MatchesRow(int64_t row, std::string_view value) const {
  return MatchesNormalized(row, Normalize(value));
}

// Lets DetectColumn normalise a sample value once and test it against each row, instead of
// normalising it anew for each test.
bool TDateFormatDetector::MatchesNormalized(int64_t row, std::string_view normalized) const {
  // Takes the -1 of a failed lookup and an empty value as no match, so callers need not test for
  // them first.
  if (row < 0 || row >= Count() || normalized.empty()) return false;
  return FRows[static_cast<size_t>(row)].Regex.IsMatch(normalized);
}

// Two passes, so that a row with the exact letter case wins even over an earlier row that differs
// only in case.
int64_t TDateFormatDetector::IndexOfFormat(std::string_view format) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Format == format) return static_cast<int64_t>(i);
  for (size_t i = 0; i < FRows.size(); ++i)
    if (SameText(FRows[i].Format, format)) return static_cast<int64_t>(i);
  return -1;
}
