#include "UDBWriteExecutor.h"

#include <charconv>
#include <cstdint>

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

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// hh:mi:ss, then optionally a fraction of one to six digits.
bool IsIsoTimeText(std::string_view s) {
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  if (s[2] != ':' || s[5] != ':') return false;
  if (s.size() == 8) return true;
  if (s[8] != '.' || s.size() < 10 || s.size() > 15) return false;
  for (size_t i = 9; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// A text of ISO form: yyyy-mm-dd, then optionally a blank or "T" and
// hh:mi:ss, then optionally a fraction of one to six digits. The server
// reads such a text one way only.
bool IsIsoDateTimeText(std::string_view s) {
  auto digits = [&](size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  if (!digits(0, 4) || s.size() < 10 || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2)) return false;
  if (s.size() == 10) return true;
  if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T') || !digits(11, 2) || s[13] != ':' || !digits(14, 2) ||
      s[16] != ':' || !digits(17, 2))
    return false;
  if (s.size() == 19) return true;
  return s[19] == '.' && s.size() >= 21 && s.size() <= 26 && digits(20, s.size() - 20);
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
    // "0x..." is read as hexadecimal in an integer column only; no other
    // text is ever taken for hexadecimal digits.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      uint64_t v = 0;
      const std::string_view digits = t.substr(2);
      bool hex = IsIntegerType(type);
      for (char c : digits) hex = hex && IsHexDigit(c);
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
      if (!hex || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        throw Exception("'" + std::string(value) + "' is not a valid integer value");
      if (v <= static_cast<uint64_t>(INT64_MAX)) {
        param.SetInteger(position, static_cast<int64_t>(v));
      } else {
        char text[24];
        auto w = std::to_chars(text, text + sizeof text, v);
        param.SetString(position, std::string_view(text, static_cast<size_t>(w.ptr - text)));
      }
      return;
    }
    std::string_view inner;
    const TNumberWrap wrap = TSqlCreator::UnwrapNumber(t, inner);
    if (wrap == TNumberWrap::Refused) throw Exception("'" + std::string(value) + "' is not a valid number");
    std::string_view n = FSqlCreator->ParseNumberTo(column, inner, "SQL", FNumber);
    // A value the column's kind does not read ("$5" among plain numbers) is
    // read by its own kind before it is refused; a decimal comma among
    // numbers with a decimal point is refused: "1,5" might be 1.5 or 15.
    if (!TSqlCreator::IsDecimalText(n)) {
      if (FSqlCreator->NumberKindAt(column) == TNumberFormat::nfNormal &&
          FSqlCreator->NumberParser().ConfiguredSeparator() != ',' && inner.find(',') != std::string_view::npos &&
          FSqlCreator->NumberParser().Classify(inner) == TNumberFormat::nfNethedland)
        throw Exception("'" + std::string(value) + "' is not a valid number: its comma is ambiguous in this column");
      n = FSqlCreator->ParseNumberAlone(inner, "SQL", FNumber);
    }
    if (wrap == TNumberWrap::Negative) {
      if (!TSqlCreator::IsDecimalText(n) || n.front() == '-' || n.front() == '+')
        throw Exception("'" + std::string(value) + "' is not a valid number");
      if (n.data() >= FNumber.data() && n.data() < FNumber.data() + FNumber.size()) {
        FNumber.assign(n);  // n may sit inside FNumber: assign handles the overlap
        FNumber.insert(FNumber.begin(), '-');
      } else {
        FNumber.assign(1, '-');
        FNumber.append(n);
      }
      n = FNumber;
    }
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
    // Decimal values go as text: the server reads them exactly, never
    // through a double on this side. A FLOAT or DOUBLE column gets the
    // double itself, read as the server would read the text (correctly
    // rounded); a text that does not read as one (out of range) goes as
    // text, for the server to refuse.
    if (!TSqlCreator::IsDecimalText(n)) throw Exception("'" + std::string(value) + "' is not a valid number");
    // The server would round a decimal with more places than the column
    // keeps, without an error: such a value is refused here.
    const int scale = FSqlCreator->GetColumnScale(column);
    if (scale >= 0 && DecimalPlaces(n) > scale)
      throw Exception("'" + std::string(value) + "' has more decimal places than the column keeps (" +
                      IntToStr(scale) + ")");
    if (FSqlCreator->IsBinaryFloatColumn(column)) {
      double d = 0;
      const char* first = n.data() + (n.front() == '+' ? 1 : 0);
      const auto r = std::from_chars(first, n.data() + n.size(), d);
      if (r.ec == std::errc() && r.ptr == n.data() + n.size()) {
        param.SetFloat(position, d);
        return;
      }
    }
    param.SetString(position, n);
    return;
  }
  if (IsDateTimeFieldType(type)) {
    const std::string_view t = TrimView(value);
    if (IsEmptyWord(t) || TSqlCreator::IsEmptyDate(t) || SameText(t, "null")) {
      param.SetNull(position);
      return;
    }
    // A column whose format was never resolved (no format, nothing
    // detected) takes only ISO texts: the server would read any other text
    // loosely ("05/06/07" as 2005-06-07).
    if (!FSqlCreator->HasResolvedDateFormat(column)) {
      if (!(type == TFieldType::ftTime ? IsIsoTimeText(t) : IsIsoDateTimeText(t)))
        throw Exception("'" + std::string(value) + "' is not a date the column's format recognises");
      param.SetString(position, t);
      return;
    }
    param.SetString(position, FSqlCreator->ConvertDateValueAt(column, t));
    return;
  }
  param.SetString(position, value);
}
