// The record loop bound to a convert item: its reader's records go column by
// column into its writer; failing records are counted and go to the
// rejected-rows file.
//
// Rows the writer sent whose outcome it could not find out (see
// TDataWriter::SetOnPerhapsCommitted) are neither converted nor error rows:
// they are counted as perhaps committed, kept in the item's
// "_perhaps_committed" file beside the rejected-rows file (with a last
// value, "transaction": the prepared two-phase transaction that holds the
// row, where one does), and named in the log, a line per run of
// consecutive records with the file lines on which they begin.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "UIterativeConverter.h"
#include "URowNumbers.h"

class TBadFileCreator;
class TConvertItem;
class TDataReader;
class TDataWriter;

class TGridDataConverter : public TIterativeConverter {
public:
  void SetConvertItem(TConvertItem* item) { FConvertItem = item; }
  TConvertItem* ConvertItem() const { return FConvertItem; }
  // The writer's end of work failed for the last item converted.
  bool EndWorkFailed() const { return FEndWorkFailed; }

protected:
  // Prepares the item, takes its reader, writer and rejected-rows file, opens
  // the reader and checks the columns.
  void Init() override;
  void StartConvert() override;
  void AfterLoop() override;
  void EndConvert() override;
  // Closes the rejected-rows file (removing it when empty) and the reader.
  void Finish() override;
  // The reader has no records and empty results are not wanted.
  bool SkipConvert() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalUnknown() override;
  void CalcTotalRows() override;

private:
  void HandleReadError(const std::string& message);
  void HandleSetValueError(int column, std::string_view value, const std::string& message);
  void HandleWriteError(const std::exception& e);
  // The writer's numbering of rows starts again from 0.
  void RestartRowNumbers();
  // Notes where the row the writer is about to be given comes from.
  void NoteRowPlace();
  void HandlePerhapsCommitted(const std::vector<int64_t>& rows, const std::vector<std::string>& texts,
                              const std::string& reason, const std::string& transaction);
  // A line of the item's log: the error event and the error log.
  void ReportPerhapsLine(const std::string& text);

  // Where runs of rows the writer was given begin: from row Row on, row
  // Row + k is record Record + k, beginning on line Line + k (0: no lines),
  // of the item Source (an index of FSources), up to the next run's Row.
  struct TRowPlace {
    int64_t Row;
    int64_t Record;
    int64_t Line;
    int Source;
  };
  std::vector<TRowPlace> FRowPlaces;
  std::vector<std::string> FSources;  // the readers' descriptions
  int64_t FNextRow = 0;               // the writer's number of the next row
  int64_t FNextRecord = 0, FNextLine = 0;  // what continues the last run

  TConvertItem* FConvertItem = nullptr;
  TDataReader* FDataReader = nullptr;
  TDataWriter* FDataWriter = nullptr;
  TBadFileCreator* FBadFileCreator = nullptr;
  TBadFileCreator* FPerhapsFile = nullptr;
  int FReaderColumnCount = 0;
  bool FSkipRecord = false;
  bool FEndWorkFailed = false;
  // The records of the writer's rows, for its messages.
  TRowNumbers FRowNumbers;
};
