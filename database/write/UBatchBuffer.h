// The rows a batch writer holds until their outcome is taken. Their values
// are in the statement's parameter arrays: a slot of the arrays for each
// batch (the one being filled and the sealed ones, used in turn) and, after
// the slots, room for rows written again. Their texts are in a record list
// per slot, for the rejected-rows file and for writing them again.
//
// The bytes it holds are counted as held, not as bound: the texts of the
// parameter arrays and of the record lists by their capacity (what stays
// allocated for reuse), and the statement the client library builds from
// the rows sent. A value is held three times while its batch is buffered
// (the arrays, the record list, the statement being sent): a batch carries
// bound bytes of a third of its share of the bound (BatchShare), and a
// settled slot whose texts hold more than its share gives their memory
// back (Settled).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "URecordList.h"
#include "UUniParam.h"

class TBatchBuffer {
public:
  // A batch's place in the parameter arrays and its rows, kept until its
  // outcome is taken. Rows written on their own ("aside") fill the slot
  // from its end.
  struct TSlot {
    TRecordList Records;           // in the order written
    std::vector<int64_t> Numbers;  // their numbers
    std::vector<int> Positions;    // their positions in the arrays
    std::vector<char> Aside;
    int64_t Count = 0;             // rows in the statement's part of the slot
    int64_t AsideCount = 0;
    int64_t Bytes = 0;             // bound bytes of its rows
    int64_t Rows() const { return Count + AsideCount; }
    // Record indices of the rows set aside, in order.
    std::vector<int64_t> AsideRows() const;
    void Clear();
  };

  // Bound bytes a batch may carry when `slots` slots and the room for rows
  // written again share a bound of bytes.
  static int64_t BatchShareFor(int64_t bound, int64_t slots);

  // Over the statement's parameters (per column; a parameter that serves
  // two columns is held once): `slots` slots of `rows` rows each and room
  // for `rows` rows written again, records of fieldCount values, and a
  // bound of bytes (0: none). The caller gives the arrays Positions()
  // positions.
  void Reset(const std::vector<TUniParam*>& params, int fieldCount, int slots, int64_t rows, int64_t bound);
  // Forgets every batch.
  void Clear();
  // Gives back the memory of every text.
  void ReleaseAll();

  // Positions of the arrays in use: the slots' and the room after them.
  int64_t Positions() const { return FScratch + FRows; }
  TSlot& Filling() { return FSlots[static_cast<size_t>(FFill)]; }
  TSlot& Slot(int index) { return FSlots[static_cast<size_t>(index)]; }
  int FillingIndex() const { return FFill; }
  // The first position of the slot being filled, and of the room for rows
  // written again.
  int64_t Base() const { return FBase; }
  int64_t Scratch() const { return FScratch; }
  // Rows of the batch being filled that were sent, in parts.
  int64_t Sent() const { return FSent; }
  void MarkSent() { FSent = Filling().Count; }

  // Sealed batches' slots, oldest first.
  const std::deque<int>& Sealed() const { return FSealed; }
  // The batch being filled is sealed and the next slot is filled: true when
  // that slot still holds the oldest sealed batch (whose outcome is taken
  // first).
  bool Seal();
  // The oldest sealed batch's slot, no longer sealed.
  int TakeOldest();
  // A batch's outcome was told: its slot is emptied and gives back what it
  // holds beyond its share.
  void Settled(int index);
  // The batch being filled is dropped (its rows told elsewhere).
  void DropFilling();

  // The position of the next row of the batch being filled: its values
  // are bound there.
  int64_t NextPosition() { return FBase + Filling().Count; }
  // That row (the record list's last) takes its place in the batch: in the
  // statement's part, or set aside at the slot's end (its values moved
  // there). bytes: its bound bytes.
  void Append(int64_t number, bool aside, int64_t bytes);
  // A row being filled moves to the next batch: Lift takes it out of the
  // batch being filled, Land makes it the row being filled of the batch
  // being filled then. Its values move, uncopied.
  struct TOpenRow {
    std::vector<std::string> Values;
    int64_t Position = 0;
  };
  TOpenRow LiftOpenRow();
  void LandOpenRow(TOpenRow&& row);

  void NullPosition(int64_t position);
  // The values of a row move from one position to another, uncopied; from
  // becomes null.
  void Move(int64_t from, int64_t to);
  // Rows of slot (record indices), in order, copied to the room for rows
  // written again: the values of every parameter, or only of those given.
  void Place(const TSlot& slot, const std::vector<int64_t>& rows);
  void Place(const TSlot& slot, const std::vector<int64_t>& rows, const std::vector<TUniParam*>& only);
  // The room for rows written again gives back what it holds beyond its
  // share.
  void ReleaseScratch() { Release(FScratch, nullptr); }

  // Rows held and not yet settled.
  int64_t BufferedRows() const;
  // Bytes held now, and the most held since Reset.
  int64_t HeldBytes() const;
  int64_t PeakHeldBytes() const { return FPeakHeld; }
  // Notes the bytes held now for the peak, and returns them.
  int64_t NoteHeld();
  void SetBound(int64_t bytes) { FBound = bytes; }
  bool OverBound() const { return FBound > 0 && HeldBytes() > FBound; }
  // Bound bytes a batch may carry: its share of the bound (0: no bound).
  int64_t BatchShare() const;

private:
  int64_t SlotShare() const;
  void Release(int64_t first, TRecordList* records);

  std::vector<TUniParam*> FParams;   // per column
  std::vector<TUniParam*> FHolders;  // each once
  std::vector<TSlot> FSlots;
  std::deque<int> FSealed;
  int FFill = 0;
  int64_t FRows = 0;
  int64_t FBase = 0;
  int64_t FScratch = 0;
  int64_t FSent = 0;
  int64_t FBound = 0;
  int64_t FPeakHeld = 0;
};
