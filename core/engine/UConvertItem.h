// One conversion unit: the options of the current item (one source, one
// destination) with the reader, the writer and the rejected-rows file made
// from them. The session owns one item and refills it for every item of a
// run, which is how a folder import keeps one writer across all its files.
//
// Folder into one table: the destination is prepared, and the writer's work
// begun, by the first item of the run that actually reaches those steps. An
// item that cannot be read (a missing or empty first file) leaves them to
// the next one. The record converter therefore asks the item:
//   after Prepare and the reader's opening: if NeedWriterBeforeWork, WriterBeforeWork;
//   after the record loop:                  if NeedWriterAfterWork,  WriterAfterWork.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UBadFileCreator.h"

class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertTypeOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TPartRowDataReader;
class TSourceOptions;

class TConvertItem {
public:
  TConvertItem();
  ~TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;

  // Set by the session for each item; not owned.
  TConvertTypeOptions* TypeOptions = nullptr;
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  TConvertRowsSelectOptions* RowsSelect = nullptr;
  TConvertMiscOptions* Misc = nullptr;
  // The session has more than one item.
  bool HasManyItems = false;

  // The reader of the run: the source options' reader, or the row window
  // over it (owned by the item).
  TDataReader* DataReader() const { return FDataReader; }
  // The destination options' writer.
  TDataWriter* DataWriter() const { return FDataWriter; }
  TBadFileCreator& BadFileCreator() { return FBadFileCreator; }
  // The file beside the rejected-rows file ("<name>_perhaps_committed")
  // that keeps the rows the writer sent but whose outcome it could not find
  // out.
  TBadFileCreator& PerhapsCommittedFileCreator() { return FPerhapsCommittedFileCreator; }

  // The destination options' answer.
  bool NeedConvertData() const;
  // "ErrorsToAllow" of the misc options.
  int64_t GetErrorsToAllow() const;

  // Builds and configures the reader and the writer, in a fixed order, each
  // step announced by a debug line on "Global".
  void Prepare();
  // For "LoadRowsType" "part" (any letter case): the row window of
  // "SkipRows" and "LoadRows" over the reader; raises "Error: Skip rows (" +
  // SkipRows + ") >= Total rows (" + n + ")" when a known count n > 0 is not
  // greater than SkipRows.
  void ConfigDataReaderWithConvertRowsSelectOptions();
  // Right after the reader has been opened: the rejected-rows file learns
  // the reader's layout, then CheckColumnCounts.
  void DoAfterDataReaderOpen();
  // Raises "ReadColumnCount: %d > WriteColumnCount: %d,
  // SourceOptions.SelectedColumnCount: %d, SourceOptions.OriginColumnCount:
  // %d. " when the writer has fewer fields than the reader has columns.
  void CheckColumnCounts();
  // The four Describe texts of the options, the reader and the writer.
  void LogDescriptions();

  // A run starts: no destination prepared and no writer work begun yet.
  void ResetRunState();
  // The writer's begin-work step is due: no item of this run has begun it
  // (always for an item with a writer of its own).
  bool NeedWriterBeforeWork() const { return FDataWriter && !FWriterWorkBegun; }
  void WriterBeforeWork();
  // The end-work step is due: the work was begun, and this item is the last
  // of a folder import or has a writer of its own.
  bool NeedWriterAfterWork() const;
  void WriterAfterWork();
  bool DestPrepared() const { return FDestPrepared; }
  // The writer's work was begun and has not been ended.
  bool WriterWorkBegun() const { return FDataWriter && FWriterWorkBegun; }

private:
  void PrepareWriter();

  TDataReader* FDataReader = nullptr;
  TDataWriter* FDataWriter = nullptr;
  std::unique_ptr<TPartRowDataReader> FRowWindow;
  TBadFileCreator FBadFileCreator;
  TBadFileCreator FPerhapsCommittedFileCreator;
  bool FDestPrepared = false;
  bool FWriterWorkBegun = false;
};
