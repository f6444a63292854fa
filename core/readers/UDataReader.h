// The reader contract: a source of records for the run engine.
//
// Column indexes are 0-based. A reader is used as
//   Open (or OpenDefault / OpenFirst) -> [GotoIndex (0)] -> while HasNext: Next, GetValue... -> Close.
//
// Values are handed out as views into the reader's own buffers: a view from
// GetValue or FilteredValue stays valid until the next Next, GotoIndex,
// Close or the reader's destruction, so reading a record allocates nothing
// per value. Copy the text when it must live longer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TDataReader {
public:
  TDataReader() = default;
  virtual ~TDataReader() = default;
  TDataReader(const TDataReader&) = delete;
  TDataReader& operator=(const TDataReader&) = delete;

  // The number of the record most recently read by Next, counted from 1
  // within this reader's view; 0 before the first Next. [FRecordIndex]
  virtual int64_t GetRecordIndex();
  // Where the reader stands, for error texts. [" Row " + GetRecordIndex]
  virtual std::string GetPositionText();
  // The line of the source file on which the record most recently read by
  // Next begins, counted from 1 as a user counts the file's lines; 0 for a
  // source without lines, or before the first Next. [0]
  virtual int64_t GetRecordLine() { return 0; }
  // The source's first line or row holds column names. [FHasHeader]
  virtual bool GetHasHeader();
  // "DataReader class " + class name + CR LF + " Desc: " + GetDescription.
  virtual std::string Describe();

  // Prepares reading from the first record.
  virtual void Open() = 0;
  // Releases the source; also safe on a reader whose Open failed.
  virtual void Close() = 0;
  // [Open]
  virtual void OpenDefault();
  // Opens for reading at most the first n records. [Open, ignoring n: the
  // caller must still stop after n records itself]
  virtual void OpenFirst(int64_t n);
  // The next Next reads the record with 0-based index i (i records skipped).
  virtual void GotoIndex(int64_t i) = 0;
  virtual bool HasNext() = 0;
  // Reads the next record; its values become the current values.
  virtual void Next() = 0;

  virtual std::string GetFieldName(int i) = 0;
  // Text of column i of the current record (see the lifetime note above).
  virtual std::string_view GetValue(int i) = 0;
  // The value the engine hands to the writer for column i. [GetValue]
  virtual std::string_view FilteredValue(int i);

  // Why the current record cannot be loaded as it was read (more values than
  // the source has columns, bytes its encoding cannot decode ...); empty when it
  // can. Such a record is rejected, never loaded in part. [empty]
  virtual std::string GetRecordError() { return {}; }
  // Every value of the current record as it was split, also values beyond
  // the columns, for the rejected-rows file. [GetColumnCount, GetValue]
  virtual int GetRecordValueCount() { return GetColumnCount(); }
  virtual std::string_view GetRecordValue(int i) { return GetValue(i); }
  // What the item's log should say about the records read since the last
  // call (records the reader had to complete ...); empty for nothing. [empty]
  virtual std::string TakeNotice() { return {}; }

  // The number of records this reader delivers, or -1 when not known.
  virtual int64_t GetRecordCount() = 0;
  // The number of columns every record has.
  virtual int GetColumnCount() = 0;
  // GetRecordCount is an estimate: read until HasNext is false. [false]
  virtual bool IsRecordCountEstimated();
  // One line naming the source ("From File: " + file name ...).
  virtual std::string GetDescription() = 0;
  // Full name of the rejected-rows file for this source.
  virtual std::string GetBadFileName() = 0;

  TDataReader& SetHasHeader(bool value) {
    FHasHeader = value;
    return *this;
  }

protected:
  bool FHasHeader = false;
  int64_t FRecordIndex = 0;
};
