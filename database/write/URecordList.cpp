/*
 * Rows are kept as texts in FRecords, and FLastIndex marks the current one. Dropping, taking or
 * clearing records only moves that mark back, so the slots past it and their buffers serve the
 * next rows. FHeldBytes follows the capacity of the texts, so code that grows, frees, moves in or
 * takes out a text must adjust it in the same step.
 */
#include "URecordList.h"

#include "USysUtils.h"
#include "UUniParam.h"

void TRecordList::NewRecord() {
  ++FLastIndex;
  const size_t k = static_cast<size_t>(FLastIndex);
  if (k >= FRecords.size()) FRecords.emplace_back();
  std::vector<std::string>& r = FRecords[k];
  // A reused slot may be wider than the field count now: with 3 fields and a slot of 5 texts,
  // texts 3 and 4 are subtracted before the resize destroys them.
  for (size_t c = static_cast<size_t>(FFieldCount); c < r.size(); ++c)
    FHeldBytes -= TUniParam::TextHeldBytes(r[c].capacity());
  r.resize(static_cast<size_t>(FFieldCount));
  for (std::string& v : r) v.clear();
}

void TRecordList::DropRecord() {
  if (FLastIndex >= 0) --FLastIndex;
}

std::vector<std::string> TRecordList::TakeRecord() {
  std::vector<std::string>& r = const_cast<std::vector<std::string>&>(Record(FLastIndex));
  for (const std::string& t : r) FHeldBytes -= TUniParam::TextHeldBytes(t.capacity());
  std::vector<std::string> values;
  // The slot stays in FRecords without values; NewRecord or PutRecord gives it its fields back.
  values.swap(r);
  --FLastIndex;
  return values;
}

void TRecordList::PutRecord(std::vector<std::string>&& values) {
  ++FLastIndex;
  const size_t k = static_cast<size_t>(FLastIndex);
  if (k >= FRecords.size()) FRecords.emplace_back();
  std::vector<std::string>& r = FRecords[k];
  for (const std::string& t : r) FHeldBytes -= TUniParam::TextHeldBytes(t.capacity());
  r = std::move(values);
  r.resize(static_cast<size_t>(FFieldCount));
  // Counted after the resize, so values cut off beyond the field count are not included.
  for (const std::string& t : r) FHeldBytes += TUniParam::TextHeldBytes(t.capacity());
}

const std::vector<std::string>& TRecordList::Record(int64_t record) const {
  if (record < 0 || record > FLastIndex) throw Exception("TRecordList RecordIndex out of range");
  return FRecords[static_cast<size_t>(record)];
}

void TRecordList::SetValue(int column, std::string_view value) {
  std::vector<std::string>& r = const_cast<std::vector<std::string>&>(Record(FLastIndex));
  if (column < 0 || static_cast<size_t>(column) >= r.size()) throw Exception("TRecordList FieldIndex out of range");
  std::string& t = r[static_cast<size_t>(column)];
  const size_t before = t.capacity();
  t.assign(value.data(), value.size());
  if (t.capacity() != before) FHeldBytes += TUniParam::TextHeldBytes(t.capacity()) - TUniParam::TextHeldBytes(before);
}

int64_t TRecordList::ReleaseTexts(int64_t keep) {
  int64_t released = 0;
  // Starts past the current record: with FLastIndex 1 and 4 slots, slots 2 and 3 are looked at.
  for (size_t k = static_cast<size_t>(FLastIndex + 1); k < FRecords.size(); ++k)
    for (std::string& t : FRecords[k]) {
      const int64_t held = TUniParam::TextHeldBytes(t.capacity());
      if (held <= keep) continue;
      // Swapped with a fresh string, because clear would keep the capacity.
      std::string().swap(t);
      released += held;
    }
  FHeldBytes -= released;
  return released;
}

const std::string& TRecordList::GetValue(int64_t record, int column) const {
  const std::vector<std::string>& r = Record(record);
  if (column < 0 || static_cast<size_t>(column) >= r.size()) throw Exception("TRecordList FieldIndex out of range");
  return r[static_cast<size_t>(column)];
}

const std::vector<std::string>& TRecordList::GetRecord(int64_t record) const { return Record(record); }

std::string TRecordList::GetRecordText(int64_t record) const {
  const std::vector<std::string>& r = Record(record);
  std::string s;
  for (size_t i = 0; i < r.size(); ++i) {
    if (i) s += "_|_^_";
    s += r[i];
  }
  return s;
}
