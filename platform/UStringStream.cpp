/*
 * Reads, writes and seeks share one byte position over a growable string. Seeking past the end is
 * allowed: a read there returns 0, and a write first fills the gap with zero bytes.
 */
#include "UStringStream.h"

#include <algorithm>
#include <cstring>

#include "USysUtils.h"

int64_t TStringStream::Read(void* buffer, int64_t count) {
  // With 5 bytes, position 3 and count 10 this gives 2; a negative count gives 0.
  const int64_t n = std::clamp<int64_t>(GetSize() - FPosition, 0, std::max<int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  if (end > GetSize()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = FPosition;
  if (origin == TSeekOrigin::soEnd) base = GetSize();
  // Thrown before FPosition changes, so a failed seek keeps the old place.
  if (base + offset < 0) throw Exception("Cannot seek before the start of a text stream.");
  FPosition = base + offset;
  return FPosition;
}

void TStringStream::SetSize(int64_t size) {
  if (size < 0) throw Exception("Negative size for a text stream.");
  FData.resize(static_cast<size_t>(size));
  FPosition = std::min(FPosition, size);
}
