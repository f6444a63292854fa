// The rows of the batch being written, kept as the texts the writer received
// so that a failed batch can be written again row by row. Records and their
// texts are reused from batch to batch: once the texts have reached their
// sizes, filling a batch allocates nothing. The bytes the texts hold are
// counted (HeldTextBytes), and texts that grew large give their memory back
// on request (ReleaseTexts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRecordList {
public:
  void SetFieldCount(int n) { FFieldCount = n; }
  int FieldCount() const { return FFieldCount; }

  // Starts the next record, every value empty.
  void NewRecord();
  // Forgets the current record (it was started but never completed).
  void DropRecord();
  // The current record's values leave the list with it, uncopied.
  std::vector<std::string> TakeRecord();
  // The values become the next record, uncopied.
  void PutRecord(std::vector<std::string>&& values);
  // Into the current record. "TRecordList RecordIndex out of range" without
  // a current record, "TRecordList FieldIndex out of range" for a column
  // beyond the record's values.
  void SetValue(int column, std::string_view value);
  const std::string& GetValue(int64_t record, int column) const;
  const std::vector<std::string>& GetRecord(int64_t record) const;
  // The record's values joined by "_|_^_".
  std::string GetRecordText(int64_t record) const;

  int64_t RecordCount() const { return FLastIndex + 1; }
  int64_t LastIndex() const { return FLastIndex; }
  void Clear() { FLastIndex = -1; }

  // Bytes the texts of every record, used now or kept for reuse, hold
  // outside the string objects (their capacity, not their length).
  int64_t HeldTextBytes() const { return FHeldBytes; }
  // Texts of records not in use (every record after Clear) that hold more
  // than keep bytes give their memory back; returns the bytes given back.
  int64_t ReleaseTexts(int64_t keep);

private:
  const std::vector<std::string>& Record(int64_t record) const;

  int64_t FLastIndex = -1;
  int FFieldCount = 0;
  std::vector<std::vector<std::string>> FRecords;
  int64_t FHeldBytes = 0;
};
