/*
 * Keeps batches of rows in a ring of equal slots of the parameter arrays, with spare positions
 * after the last slot for rows written again. A row is bound at NextPosition and Append settles
 * its final place. Seal queues the batch and turns to the next slot, TakeOldest hands batches back
 * in sealing order, and Settled empties a slot for reuse. Reset must run first, since positions
 * follow from its slot and row counts.
 */
#include "UBatchBuffer.h"

#include <algorithm>
#include <utility>

namespace {

// A value is held three times while its batch is buffered (see the
// header).
constexpr int64_t kCopiesPerValue = 3;

// Texts up to this size keep their memory when their batch is settled, so
// that rows of small values allocate nothing; larger ones give it back when
// their slot holds more than its share.
constexpr int64_t kKeepTextBytes = 256;

// Copies despite its name: the source keeps its value, so a row can be placed again later.
void MovePosition(TUniParam& p, int from, int to) {
  switch (p.Kind(from)) {
    case TParamValueKind::Null: p.SetNull(to); break;
    case TParamValueKind::Integer: p.SetInteger(to, p.Integer(from)); break;
    case TParamValueKind::Float: p.SetFloat(to, p.Float(from)); break;
    case TParamValueKind::Text: p.SetString(to, p.Text(from)); break;
    case TParamValueKind::Bytes: p.SetBytes(to, p.Text(from)); break;
  }
}

// Bytes of values a batch may carry when `parts` batches share bytes.
int64_t ByteShare(int64_t bytes, int64_t parts) { return std::max<int64_t>(1, bytes / (kCopiesPerValue * parts)); }

}  // namespace

std::vector<int64_t> TBatchBuffer::TSlot::AsideRows() const {
  std::vector<int64_t> rows;
  for (size_t k = 0; k < Aside.size(); ++k)
    if (Aside[k]) rows.push_back(static_cast<int64_t>(k));
  return rows;
}

void TBatchBuffer::TSlot::Clear() {
  Records.Clear();
  Numbers.clear();
  Positions.clear();
  Aside.clear();
  Count = AsideCount = Bytes = 0;
}

// The extra part is the room for rows written again. With a bound of 1200 and 3 slots, a batch may
// carry 1200 / (3 * 4) = 100 bytes; a tiny bound still gives 1, since 0 means no bound.
int64_t TBatchBuffer::BatchShareFor(int64_t bound, int64_t slots) {
  return bound > 0 ? ByteShare(bound, slots + 1) : 0;
}

void TBatchBuffer::Append(int64_t number, bool aside, int64_t bytes) {
  TSlot& slot = Filling();
  int64_t position = FBase + slot.Count;
  if (aside) {
    // With FBase 100 and FRows 50, the first row set aside goes to 149, the next to 148. Count
    // stays, so the next row takes the position left and the statement's part has no gaps.
    const int64_t to = FBase + FRows - 1 - slot.AsideCount;
    Move(position, to);
    position = to;
    ++slot.AsideCount;
  } else {
    ++slot.Count;
  }
  slot.Numbers.push_back(number);
  slot.Positions.push_back(static_cast<int>(position));
  slot.Aside.push_back(aside ? 1 : 0);
  slot.Bytes += bytes;
}

TBatchBuffer::TOpenRow TBatchBuffer::LiftOpenRow() {
  TSlot& slot = Filling();
  TOpenRow row;
  row.Values = slot.Records.TakeRecord();
  // Noted before Seal changes FBase; the array values stay here until LandOpenRow moves them.
  row.Position = FBase + slot.Count;
  return row;
}

void TBatchBuffer::LandOpenRow(TOpenRow&& row) {
  TSlot& slot = Filling();
  slot.Records.PutRecord(std::move(row.Values));
  Move(row.Position, FBase + slot.Count);
}

void TBatchBuffer::Reset(const std::vector<TUniParam*>& params, int fieldCount, int slots, int64_t rows,
                         int64_t bound) {
  FParams = params;
  FHolders.clear();
  // A parameter held twice would be moved twice, the second time carrying the null left by the
  // first, and its bytes counted twice.
  for (TUniParam* p : FParams)
    if (std::find(FHolders.begin(), FHolders.end(), p) == FHolders.end()) FHolders.push_back(p);
  FRows = rows;
  FBound = bound;
  FSlots.assign(static_cast<size_t>(std::max(slots, 1)), TSlot());
  for (TSlot& slot : FSlots) slot.Records.SetFieldCount(fieldCount);
  FScratch = static_cast<int64_t>(FSlots.size()) * FRows;
  FSealed.clear();
  FFill = 0;
  FBase = 0;
  FSent = 0;
  FPeakHeld = 0;
}

void TBatchBuffer::Clear() {
  FSealed.clear();
  for (TSlot& slot : FSlots) slot.Clear();
}

void TBatchBuffer::ReleaseAll() {
  for (TUniParam* p : FHolders) p->ReleaseTexts(0, p->ValueCount(), 0);
  for (TSlot& slot : FSlots) slot.Records.ReleaseTexts(0);
}

// With 3 slots, sealing 0 and 1 returns false; sealing 2 returns true if 0 is still queued, and 0
// must then be settled before it is filled.
bool TBatchBuffer::Seal() {
  FSealed.push_back(FFill);
  FFill = (FFill + 1) % static_cast<int>(FSlots.size());
  FBase = static_cast<int64_t>(FFill) * FRows;
  FSent = 0;
  return FSealed.front() == FFill;
}

// The queue must not be empty. The slot keeps its rows, so their outcome can be reported before
// Settled clears them.
int TBatchBuffer::TakeOldest() {
  const int index = FSealed.front();
  FSealed.pop_front();
  return index;
}

void TBatchBuffer::Settled(int index) {
  TSlot& slot = Slot(index);
  slot.Clear();
  Release(static_cast<int64_t>(index) * FRows, &slot.Records);
}

void TBatchBuffer::DropFilling() {
  Filling().Clear();
  // A stale count would make SendPart take new rows for sent ones.
  FSent = 0;
}

void TBatchBuffer::NullPosition(int64_t position) {
  for (TUniParam* p : FHolders) p->SetNull(static_cast<int>(position));
}

void TBatchBuffer::Move(int64_t from, int64_t to) {
  for (TUniParam* p : FHolders) p->MoveValue(static_cast<int>(from), static_cast<int>(to));
}

void TBatchBuffer::Place(const TSlot& slot, const std::vector<int64_t>& rows) { Place(slot, rows, FHolders); }

void TBatchBuffer::Place(const TSlot& slot, const std::vector<int64_t>& rows, const std::vector<TUniParam*>& only) {
  // The room has FRows positions, so rows may not hold more.
  for (size_t i = 0; i < rows.size(); ++i)
    for (TUniParam* p : only)
      MovePosition(*p, slot.Positions[static_cast<size_t>(rows[i])], static_cast<int>(FScratch + static_cast<int64_t>(i)));
}

int64_t TBatchBuffer::BufferedRows() const {
  int64_t n = 0;
  for (const TSlot& slot : FSlots) n += slot.Rows();
  return n;
}

int64_t TBatchBuffer::HeldBytes() const {
  int64_t n = 0;
  for (const TUniParam* p : FHolders) n += p->HeldTextBytes();
  for (const TSlot& slot : FSlots) n += slot.Records.HeldTextBytes();
  // The statements of the batches sent and not yet settled.
  for (int k : FSealed) n += FSlots[static_cast<size_t>(k)].Bytes;
  // Bytes covers the whole slot, so once a part is sent the unsent rows count too.
  if (FSent > 0 && !FSlots.empty()) n += FSlots[static_cast<size_t>(FFill)].Bytes;
  return n;
}

int64_t TBatchBuffer::NoteHeld() {
  const int64_t held = HeldBytes();
  FPeakHeld = std::max(FPeakHeld, held);
  return held;
}

int64_t TBatchBuffer::BatchShare() const {
  if (FSlots.empty()) return 0;
  // Every slot's batch, and the rows written again, share the bound.
  return BatchShareFor(FBound, static_cast<int64_t>(FSlots.size()));
}

int64_t TBatchBuffer::SlotShare() const {
  if (FBound <= 0 || FSlots.empty()) return -1;
  // The arrays' and the record list's copies of a batch's values.
  return (kCopiesPerValue - 1) * BatchShareFor(FBound, static_cast<int64_t>(FSlots.size()));
}

void TBatchBuffer::Release(int64_t first, TRecordList* records) {
  const int64_t share = SlotShare();
  if (share < 0) return;
  const int at = static_cast<int>(first), count = static_cast<int>(FRows);
  int64_t held = records ? records->HeldTextBytes() : 0;
  for (const TUniParam* p : FHolders) held += p->HeldTextBytes(at, count);
  // The large texts first; every text when the small ones still hold more.
  for (const int64_t keep : {kKeepTextBytes, int64_t{0}}) {
    // Checked before each pass: with a share of 1000 and 1500 held, a first pass freeing 600
    // leaves 900, and small texts keep their memory.
    if (held <= share) return;
    for (TUniParam* p : FHolders) held -= p->ReleaseTexts(at, count, keep);
    if (records) held -= records->ReleaseTexts(keep);
  }
}
