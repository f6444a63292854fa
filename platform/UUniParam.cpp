/*
 * Stores each array position across parallel vectors: a kind, an integer, a float and a text,
 * where the kind tells which of them counts. Setting a value changes its kind and its own slot
 * only, so an old text keeps its memory under a number or a null. FHeldBytes follows that memory,
 * and every change of a text's capacity must be carried into it.
 */
#include "UUniParam.h"

#include <charconv>

#include "USysUtils.h"

TUniParam::TUniParam(const TUniParam& other)
    : FName(other.FName),
      FDataType(other.FDataType),
      FParamType(other.FParamType),
      FKinds(other.FKinds),
      FInts(other.FInts),
      FFloats(other.FFloats),
      FTexts(other.FTexts) {
  // Copied strings may have smaller capacities than their sources, so the total is counted anew
  // rather than copied.
  CountHeld();
}

TUniParam& TUniParam::operator=(const TUniParam& other) {
  if (this != &other) {
    // The copy is made first, so if memory runs out this parameter is still unchanged.
    TUniParam copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TUniParam::TUniParam(TUniParam&& other) noexcept
    : FName(std::move(other.FName)),
      FDataType(other.FDataType),
      FParamType(other.FParamType),
      FKinds(std::move(other.FKinds)),
      FInts(std::move(other.FInts)),
      FFloats(std::move(other.FFloats)),
      FTexts(std::move(other.FTexts)),
      FHeldBytes(other.FHeldBytes) {
  // The texts' memory has moved away, so the source's count must drop to 0 with it. The source is
  // left without positions, and an index into it raises until SetValueCount is called.
  other.FHeldBytes = 0;
  other.FTexts.clear();
}

TUniParam& TUniParam::operator=(TUniParam&& other) noexcept {
  if (this != &other) {
    FName = std::move(other.FName);
    FDataType = other.FDataType;
    FParamType = other.FParamType;
    FKinds = std::move(other.FKinds);
    FInts = std::move(other.FInts);
    FFloats = std::move(other.FFloats);
    FTexts = std::move(other.FTexts);
    FHeldBytes = other.FHeldBytes;
    other.FHeldBytes = 0;
    other.FTexts.clear();
  }
  return *this;
}

void TUniParam::CountHeld() {
  FHeldBytes = 0;
  for (const std::string& t : FTexts) FHeldBytes += TextHeldBytes(t.capacity());
}

void TUniParam::SetValueCount(int count) {
  if (count < 1) count = 1;
  size_t n = static_cast<size_t>(count);
  size_t old = FKinds.size();
  FKinds.resize(n, TParamValueKind::Null);
  FInts.resize(n, 0);
  FFloats.resize(n, 0.0);
  // Texts never shrink with the count: going from 100 positions to 10 and back reuses the 90
  // buffers, which stay in FHeldBytes meanwhile. The kinds do shrink, so those positions return as
  // null.
  if (FTexts.size() < n) FTexts.resize(n);
  for (size_t i = old; i < n; ++i) FKinds[i] = TParamValueKind::Null;
}

void TUniParam::RaiseOutOfRange(int index) const {
  throw Exception("Parameter " + FName + ": array index " + IntToStr(index) + " out of range");
}

void TUniParam::CheckRange(int first, int count) const {
  // With 4 positions, first 2 and count 2 pass, while count 3 raises naming index 4. An empty
  // range starting at the end passes.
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

int64_t TUniParam::TextHeldBytes(size_t capacity) {
  // A text up to the string's own room is kept inside the object.
  static const size_t inside = std::string().capacity();
  // The extra byte is the terminator. Where a string has room for 15 characters inside, capacity
  // 15 counts 0 and capacity 31 counts 32.
  return capacity > inside ? static_cast<int64_t>(capacity) + 1 : 0;
}

void TUniParam::AssignText(size_t i, std::string_view value) {
  std::string& t = FTexts[i];
  const size_t before = t.capacity();
  t.assign(value.data(), value.size());
  // Only the difference is added, so the total stays right without a walk over all positions.
  if (t.capacity() != before) FHeldBytes += TextHeldBytes(t.capacity()) - TextHeldBytes(before);
}

void TUniParam::SetString(int index, std::string_view value) {
  size_t i = Check(index);
  FKinds[i] = TParamValueKind::Text;
  AssignText(i, value);
}

void TUniParam::SetBytes(int index, std::string_view value) {
  size_t i = Check(index);
  FKinds[i] = TParamValueKind::Bytes;
  AssignText(i, value);
}

void TUniParam::MoveValue(int from, int to) {
  const size_t f = Check(from), t = Check(to);
  // Moving a position onto itself must stop here, or the last line would turn its value into null.
  if (f == t) return;
  FKinds[t] = FKinds[f];
  FInts[t] = FInts[f];
  FFloats[t] = FFloats[f];
  // Both buffers stay within this parameter, so FHeldBytes needs no change.
  FTexts[t].swap(FTexts[f]);
  FKinds[f] = TParamValueKind::Null;
}

int64_t TUniParam::HeldTextBytes(int first, int count) const {
  CheckRange(first, count);
  int64_t n = 0;
  for (size_t i = static_cast<size_t>(first), end = i + static_cast<size_t>(count); i < end; ++i)
    n += TextHeldBytes(FTexts[i].capacity());
  return n;
}

int64_t TUniParam::ReleaseTexts(int first, int count, int64_t keep) {
  CheckRange(first, count);
  int64_t released = 0;
  for (size_t i = static_cast<size_t>(first), end = i + static_cast<size_t>(count); i < end; ++i) {
    const int64_t held = TextHeldBytes(FTexts[i].capacity());
    if (held <= keep) continue;
    // Swapping with a temporary frees the buffer; clear() would keep the capacity.
    std::string().swap(FTexts[i]);
    // A position holding a number keeps it, since only a leftover text buffer was freed.
    if (FKinds[i] == TParamValueKind::Text || FKinds[i] == TParamValueKind::Bytes) FKinds[i] = TParamValueKind::Null;
    released += held;
  }
  FHeldBytes -= released;
  return released;
}

std::string TUniParam::AsText(int index) const {
  size_t i = Check(index);
  switch (FKinds[i]) {
    case TParamValueKind::Null: return std::string();
    case TParamValueKind::Integer: return IntToStr(FInts[i]);
    case TParamValueKind::Float: {
      char buf[32];
      // Gives the shortest text that reads back as the same double, such as 0.1, and writes no
      // terminator, so the end comes from r.ptr.
      auto r = std::to_chars(buf, buf + sizeof buf, FFloats[i]);
      return std::string(buf, r.ptr);
    }
    default: return FTexts[i];
  }
}
