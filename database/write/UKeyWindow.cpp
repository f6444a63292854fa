/*
 * Keeps the nonzero key hashes of the latest rows in a ring, with a hash table beside it for
 * lookup. Once the ring is full, Add erases the oldest row's hashes from the table before reusing
 * its slot, so both hold the same hashes. Until Reset gives it a size, nothing is kept or found.
 */
#include "UKeyWindow.h"

void TKeyWindow::Reset(size_t rows, size_t keysPerRow) {
  FKeysPerRow = rows ? keysPerRow : 0;
  FRows = rows;
  FRing.assign(rows * keysPerRow, 0);
  FHead = FFilled = 0;
  // The table stays at most half full, so each probe reaches an empty slot and ends: 100 rows of 3
  // keys ask for 600 and get 1024.
  size_t size = 16;
  while (size < 2 * rows * keysPerRow) size <<= 1;
  FTable.assign(FKeysPerRow ? size : 0, 0);
  FMask = FTable.empty() ? 0 : FTable.size() - 1;
}

size_t TKeyWindow::Find(uint64_t h) const {
  for (size_t i = h & FMask;; i = (i + 1) & FMask) {
    if (FTable[i] == h) return i;
    if (FTable[i] == 0) return FTable.size();
  }
}

bool TKeyWindow::AnySeen(const uint64_t* hashes) const {
  for (size_t k = 0; k < FKeysPerRow; ++k)
    if (hashes[k] && Find(hashes[k]) != FTable.size()) return true;
  return false;
}

// Equal hashes take a slot each, so erasing one row's copy leaves another row's findable.
void TKeyWindow::Insert(uint64_t h) {
  size_t i = h & FMask;
  while (FTable[i] != 0) i = (i + 1) & FMask;
  FTable[i] = h;
}

void TKeyWindow::Erase(uint64_t h) {
  size_t i = Find(h);
  if (i == FTable.size()) return;
  // Backward shift: the entries after it that probed past it move up.
  size_t j = i;
  for (;;) {
    FTable[i] = 0;
    for (;;) {
      j = (j + 1) & FMask;
      if (FTable[j] == 0) return;
      const size_t home = FTable[j] & FMask;
      // Stays when its home lies cyclically in (i, j].
      if (i <= j ? (i < home && home <= j) : (i < home || home <= j)) continue;
      break;
    }
    FTable[i] = FTable[j];
    i = j;
  }
}

void TKeyWindow::Add(const uint64_t* hashes) {
  if (FKeysPerRow == 0) return;
  size_t slot;
  if (FFilled == FRows) {
    slot = FHead;
    for (size_t k = 0; k < FKeysPerRow; ++k)
      if (FRing[slot * FKeysPerRow + k]) Erase(FRing[slot * FKeysPerRow + k]);
    FHead = (FHead + 1) % FRows;
  } else {
    slot = (FHead + FFilled) % FRows;
    ++FFilled;
  }
  for (size_t k = 0; k < FKeysPerRow; ++k) {
    FRing[slot * FKeysPerRow + k] = hashes[k];
    if (hashes[k]) Insert(hashes[k]);
  }
}
