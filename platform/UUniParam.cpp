#include "UUniParam.h"

#include <charconv>

#include "USysUtils.h"

void TUniParam::SetValueCount(int count) {
  if (count < 1) count = 1;
  size_t n = static_cast<size_t>(count);
  size_t old = FKinds.size();
  FKinds.resize(n, TParamValueKind::Null);
  FInts.resize(n, 0);
  FFloats.resize(n, 0.0);
  if (FTexts.size() < n) FTexts.resize(n);
  for (size_t i = old; i < n; ++i) FKinds[i] = TParamValueKind::Null;
}

void TUniParam::RaiseOutOfRange(int index) const {
  throw Exception("Parameter " + FName + ": array index " + IntToStr(index) + " out of range");
}

void TUniParam::CheckRange(int first, int count) const {
  if (first < 0 || count < 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > FKinds.size())
    RaiseOutOfRange(first < 0 ? first : first + count - 1);
}

void TUniParam::SetInteger(int index, int64_t value) {
  size_t i = Check(index);
  FKinds[i] = TParamValueKind::Integer;
  FInts[i] = value;
}

void TUniParam::SetFloat(int index, double value) {
  size_t i = Check(index);
  FKinds[i] = TParamValueKind::Float;
  FFloats[i] = value;
}

void TUniParam::SetString(int index, std::string_view value) {
  size_t i = Check(index);
  FKinds[i] = TParamValueKind::Text;
  FTexts[i].assign(value.data(), value.size());
}

void TUniParam::SetBytes(int index, std::string_view value) {
  size_t i = Check(index);
  FKinds[i] = TParamValueKind::Bytes;
  FTexts[i].assign(value.data(), value.size());
}

std::string TUniParam::AsText(int index) const {
  size_t i = Check(index);
  switch (FKinds[i]) {
    case TParamValueKind::Null: return std::string();
    case TParamValueKind::Integer: return IntToStr(FInts[i]);
    case TParamValueKind::Float: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, FFloats[i]);
      return std::string(buf, r.ptr);
    }
    default: return FTexts[i];
  }
}
