// The record loop bound to a convert item: its reader's records go column by
// column into its writer; failing records are counted and go to the
// rejected-rows file.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "UIterativeConverter.h"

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

  TConvertItem* FConvertItem = nullptr;
  TDataReader* FDataReader = nullptr;
  TDataWriter* FDataWriter = nullptr;
  TBadFileCreator* FBadFileCreator = nullptr;
  int FReaderColumnCount = 0;
  bool FSkipRecord = false;
  bool FEndWorkFailed = false;
};
