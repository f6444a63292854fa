/*
 * Gives database writers their common steps: binding a converted value to a parameter, measuring
 * how large a row becomes, and recording the rows that fail. BindValue goes through the converter
 * of FSqlCreator, and BoundBytes afterwards reads back the kind that was bound. CheckRowFitsPacket
 * compares such a row size, plus the statement's own overhead, with FPacketLimit. Failures collect
 * in FErrors and in the log under one shared counter.
 */
#include "UDBWriteExecutor.h"

#include <cstdint>

#include "ULog.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniParam.h"
#include "UUniQuery.h"

TDBWriteExecutor& TDBWriteExecutor::SetConnection(TUniQuery* query) {
  FQuery = query;
  return *this;
}

void TDBWriteExecutor::ReadUseUnicode() {
  // Reset first, so that a setting read from an earlier connection does not survive when there is
  // none now.
  FUseUnicode = false;
  if (FQuery && FQuery->Connection())
    FUseUnicode = StrToBoolDef(FQuery->Connection()->SpecificOptions().Values("UseUnicode"), false);
}

bool TDBWriteExecutor::IsValueTooLargeError(std::string_view message) {
  return message.find("ORA-12899") != std::string_view::npos;
}

// Errors 1 to 50 are recorded in full. The 51st adds only the closing line and sets the counter to
// 51, which matches neither branch, so later errors add nothing.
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
      // A quote inside a value is doubled: a"b is written as "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

void TDBWriteExecutor::BindValue(TUniParam& param, int position, int column, std::string_view value) {
  const TColumnValue v = FSqlCreator->Converter().Convert(column, value);
  switch (v.Kind) {
    case TColumnValueKind::Null: param.SetNull(position); return;
    case TColumnValueKind::Integer: param.SetInteger(position, v.Integer); return;
    case TColumnValueKind::Double: param.SetFloat(position, v.Double); return;
    // A decimal is bound as the converter's text, so its digits do not pass through a double.
    case TColumnValueKind::Decimal:
    case TColumnValueKind::Text:
    case TColumnValueKind::DateTime: param.SetString(position, v.Text); return;
    case TColumnValueKind::Bytes: param.SetBytes(position, v.Text); return;
    case TColumnValueKind::Reject: throw Exception(std::string(v.Text));
  }
}

int64_t TDBWriteExecutor::BoundBytes(const TUniParam& param, int position) {
  switch (param.Kind(position)) {
    case TParamValueKind::Null: return 1;
    // A number goes as 8 bytes, or as text of at most 24 characters in a
    // column whose values are of mixed kinds.
    case TParamValueKind::Integer:
    case TParamValueKind::Float: return 1 + 9 + 24;
    case TParamValueKind::Text:
    case TParamValueKind::Bytes: break;
  }
  // A text of 5 bytes counts as 1 + 9 + 5 = 15.
  return 1 + 9 + static_cast<int64_t>(param.Text(position).size());
}

void TDBWriteExecutor::CheckRowFitsPacket(int64_t rowBytes, int64_t n) const {
  // A limit of zero or less turns the check off. Otherwise a statement of exactly the limit still
  // passes.
  if (FPacketLimit <= 0) return;
  const int64_t bytes = rowBytes + StatementOverhead(n);
  if (bytes <= FPacketLimit) return;
  throw Exception("The row needs a statement of " + IntToStr(bytes) +
                  " bytes, more than the server takes (max_allowed_packet = " + IntToStr(FPacketLimit) +
                  " bytes): it is not sent.");
}
