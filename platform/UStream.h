// A sequence of bytes with a position: what files, texts in memory and
// adapters over them share. Failures raise Exception.
#pragma once

#include <cstdint>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes at the position and moves past them; the number
  // read, 0 at the end.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes at the position and moves past them; the stream grows
  // when the position passes its end. Returns count.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize() = 0;
  // Grows (with zero bytes) or cuts the stream; a position behind the new
  // end moves to it.
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
};
