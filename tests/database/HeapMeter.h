// The bytes the whole process holds on its heap, counted at every
// allocation and release of any thread, the client library's included: the
// most held since the meter was reset, beyond what was held then. Under the
// sanitizers (which own malloc) through their allocation hooks; otherwise
// malloc and its family are replaced in the test program by counting ones
// over the C library's own.
#pragma once

#include <cstdint>

class THeapMeter {
public:
  // Starts a measure from the bytes held now.
  THeapMeter();
  // Bytes held now, and the most held since the start, beyond those held at
  // the start.
  int64_t Held() const;
  int64_t Peak() const;

private:
  int64_t FStart;
};
