#include "UDBWriteExecutor.h"

#include <charconv>

#include "UDBKindUtils.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniParam.h"
#include "UUniQuery.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsIntegerType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte: return true;
    default: return false;
  }
}

bool IsFloatType(TFieldType t) {
  switch (t) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle: return true;
    default: return false;
  }
}

// "", "-", "--", "N/A" and "NA" in any letter case, building no text.
bool IsEmptyWord(std::string_view v) {
  return v.empty() || v == "-" || v == "--" || SameText(v, "N/A") || SameText(v, "NA");
}

// A plain decimal without exponent whose fraction is all zeros ("12.000").
bool IsWholeDecimal(std::string_view s) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos || !TSqlCreator::IsDecimalText(s)) return false;
  for (size_t i = dot + 1; i < s.size(); ++i)
    if (s[i] != '0') return false;
  return dot > 0 && (s[dot - 1] >= '0' && s[dot - 1] <= '9');
}

// Decimal places a plain decimal text carries, trailing zeros not counted;
// -1 for a text with an exponent.
int DecimalPlaces(std::string_view s) {
  if (s.find_first_of("eE") != std::string_view::npos) return -1;
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t end = s.size();
  while (end > dot + 1 && s[end - 1] == '0') --end;
  return static_cast<int>(end - dot - 1);
}

// The text between the first "(" and the next ")" (empty without ")");
// the text itself when it has no "(". Unwraps forms such as numberlong(7).
std::string_view Unwrapped(std::string_view t) {
  const size_t open = t.find('(');
  if (open == std::string_view::npos) return t;
  const size_t close = t.find(')', open + 1);
  return close == std::string_view::npos ? std::string_view() : TrimView(t.substr(open + 1, close - open - 1));
}

}  // namespace

TDBWriteExecutor& TDBWriteExecutor::SetConnection(TUniQuery* query) {
  FQuery = query;
  return *this;
}

void TDBWriteExecutor::ReadUseUnicode() {
  FUseUnicode = false;
  if (FQuery && FQuery->Connection())
    FUseUnicode = StrToBoolDef(FQuery->Connection()->SpecificOptions().Values("UseUnicode"), false);
}

bool TDBWriteExecutor::IsValueTooLargeError(std::string_view message) {
  return message.find("ORA-12899") != std::string_view::npos;
}

void TDBWriteExecutor::AddWriteError(int64_t row, const std::string& message, const std::string& rowText) {
  if (FWriteErrorCount < 50) {
    std::string text = "At: " + IntToStr(row) + ", " + message;
    if (!IsValueTooLargeError(message)) text += "\r\n" + rowText;
    FErrors.Add(text);
    TLog::GetLogger()->Error(text);
    ++FWriteErrorCount;
  } else if (FWriteErrorCount == 50) {
    FErrors.Add("Write Error Count>50");
    FWriteErrorCount = 51;
  }
}

void TDBWriteExecutor::AppendBadRow(std::string& out, const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

void TDBWriteExecutor::BindValue(TUniParam& param, int position, int column, TFieldType type,
                                 std::string_view value) {
  if (IsNullText(value) || FSqlCreator->IsNullMarkerAt(column, value)) {
    param.SetNull(position);
    return;
  }
  if (IsBinaryLobFieldType(type)) {
    param.SetBytes(position, value);
    return;
  }
  if (IsTextLobFieldType(type)) {
    param.SetString(position, value);
    return;
  }
  if (type == TFieldType::ftBoolean) {
    const std::string_view t = TrimView(value);
    if (IsEmptyWord(t)) {
      param.SetNull(position);
      return;
    }
    const TNumberFormatParser& parser = FSqlCreator->NumberParser();
    if (parser.Classify(t) == TNumberFormat::nfBoolean) {
      parser.ToSqlNumber(t, TNumberFormat::nfBoolean, "SQL", FNumber);
      param.SetInteger(position, FNumber == "1" ? 1 : 0);
      return;
    }
    int64_t v = 0;
    if (!TSqlCreator::IsIntegerText(t) || !TryStrToInt64(t, v))
      throw Exception("'" + std::string(value) + "' is not a valid boolean value");
    param.SetInteger(position, v != 0 ? 1 : 0);
    return;
  }
  if (IsIntegerType(type) || IsFloatType(type)) {
    const std::string_view t = TrimView(value);
    if (IsEmptyWord(t)) {
      param.SetNull(position);
      return;
    }
    std::string_view n = FSqlCreator->ParseNumberTo(column, Unwrapped(t), "SQL", FNumber);
    // A value the column's kind does not read ("$5" among plain numbers) is
    // read by its own kind before it is refused.
    if (!TSqlCreator::IsDecimalText(n)) n = FSqlCreator->ParseNumberAlone(Unwrapped(t), "SQL", FNumber);
    if (IsIntegerType(type)) {
      if (TSqlCreator::IsIntegerText(n)) {
        int64_t v = 0;
        const char* first = n.data() + (n.front() == '+' ? 1 : 0);
        auto r = std::from_chars(first, n.data() + n.size(), v);
        if (r.ec == std::errc() && r.ptr == n.data() + n.size())
          param.SetInteger(position, v);
        else
          param.SetString(position, n);  // beyond 64 bits: the server checks the range
        return;
      }
      if (IsWholeDecimal(n)) {
        param.SetString(position, n);
        return;
      }
      throw Exception("'" + std::string(value) + "' is not a valid integer value");
    }
    // Decimal and floating-point values go as text: the server reads them
    // exactly, never through a double on this side.
    if (!TSqlCreator::IsDecimalText(n)) throw Exception("'" + std::string(value) + "' is not a valid number");
    // The server would round a decimal with more places than the column
    // keeps, without an error: such a value is refused here.
    const int scale = FSqlCreator->GetColumnScale(column);
    if (scale >= 0 && DecimalPlaces(n) > scale)
      throw Exception("'" + std::string(value) + "' has more decimal places than the column keeps (" +
                      IntToStr(scale) + ")");
    param.SetString(position, n);
    return;
  }
  if (IsDateTimeFieldType(type)) {
    const std::string_view t = TrimView(value);
    if (IsEmptyWord(t) || TSqlCreator::IsEmptyDate(t) || SameText(t, "null")) {
      param.SetNull(position);
      return;
    }
    param.SetString(position, FSqlCreator->ConvertDateValueAt(column, t));
    return;
  }
  param.SetString(position, value);
}
