// The unique-key values of the last rows written, as 64-bit hashes: a row
// whose key repeats one of them is likely to be refused as a duplicate, and
// is written on its own after the rows around it. A hash that collides only
// makes a row be written on its own; it never changes what is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TKeyWindow {
public:
  // Keeps the keys of the last rows rows, keys per row at most; empties it.
  void Reset(size_t rows, size_t keysPerRow);
  bool Empty() const { return FKeysPerRow == 0; }
  // Whether any of the hashes (0: no key) was seen in the window.
  bool AnySeen(const uint64_t* hashes) const;
  // Adds a row's hashes (keysPerRow of them, 0 for none), dropping the
  // oldest row's when the window is full.
  void Add(const uint64_t* hashes);

private:
  size_t Find(uint64_t h) const;
  void Insert(uint64_t h);
  void Erase(uint64_t h);

  size_t FKeysPerRow = 0;
  size_t FRows = 0;
  std::vector<uint64_t> FRing;   // FRows * FKeysPerRow, oldest row at FHead
  size_t FHead = 0;
  size_t FFilled = 0;            // rows in the ring
  std::vector<uint64_t> FTable;  // open addressing, 0 = empty
  size_t FMask = 0;
};
