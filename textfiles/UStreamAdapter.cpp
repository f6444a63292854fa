/*
 * Forwards reads and writes to the owned inner stream and after each recomputes the percentage
 * from its position and size.
 */
#include "UStreamAdapter.h"

TStreamAdapter::TStreamAdapter(std::unique_ptr<TStream> inner, int64_t expectedSize) : FInner(std::move(inner)) {
  FInner->SetSize(expectedSize);
  FInner->SetPosition(0);
}

int64_t TStreamAdapter::Read(void* buffer, int64_t count) {
  const int64_t n = FInner->Read(buffer, count);
  DoProgress();
  return n;
}

int64_t TStreamAdapter::Write(const void* buffer, int64_t count) {
  const int64_t n = FInner->Write(buffer, count);
  DoProgress();
  return n;
}

void TStreamAdapter::DoProgress() {
  const int64_t size = FInner->GetSize();
  const int64_t position = FInner->Position();
  // Multiplying first keeps the integer division useful: position 50 of 200 gives 25.
  FPercent = size > 0 ? static_cast<int>(position * 100 / size) : 0;
  if (OnProgress) OnProgress(*this, FPercent);
}
