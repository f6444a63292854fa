// A file opened for reading, closed when the object goes; reads by position
// (pread), so several readers of one file never disturb each other.
#pragma once

#include <cstdint>
#include <string>

class TReadOnlyFile {
public:
  // Opens the file; raises Exception "Cannot open file ..." when it cannot.
  explicit TReadOnlyFile(const std::string& fileName);
  ~TReadOnlyFile();
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  int Fd() const { return FFd; }
  // The current size of the file in bytes.
  int64_t Size() const;
  // The current modification time as nanoseconds since the epoch.
  int64_t ModifiedNs() const;
  // Reads up to n bytes at offset; fewer only at the end of the file.
  // Raises Exception on a read error.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t n) const;
  // Reads exactly n bytes at offset; raises Exception when the file ends
  // before them (it became shorter while it was read).
  void ReadExactly(int64_t offset, void* buffer, int64_t n) const;

private:
  std::string FFileName;
  int FFd = -1;
};
