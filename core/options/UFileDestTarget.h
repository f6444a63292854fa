// The file format object of a file destination: it holds the output file
// name, its file writer, a structure describing the output columns and a
// flag. Concrete formats come from the session object factory; the shared
// routines below copy the destination's column settings into the structure.
#pragma once

#include <memory>
#include <string>

#include "UDataConvertModel.h"
#include "UDataWriter.h"
#include "UFileDateFormatMatcher.h"
#include "UStringList.h"
#include "UTableStruct.h"

class TFileDestTarget : public TDataConvertModel {
public:
  std::string FileName;
  // The format's own flag (the file destination passes IsNToN).
  bool Flag = false;
  TTableStruct TableStruct;

  // The writer the target made, or null.
  TDataWriter* Writer() const { return FWriter.get(); }

  // Makes the target's writer.
  virtual void CreateWriter() = 0;
  // Applies TableStruct to the writer (after every change of the structure).
  virtual void ApplyStructToWriter() = 0;
  virtual std::string GetDescription() = 0;
  virtual bool NeedRefreshAfterNTo1First() = 0;

  // Copies the four lists into the structure's FieldNames, DateFormats,
  // NullIfs and NumberFields.
  void SetStructLists(const TStringList& fieldNames, const TStringList& dateFormats, const TStringList& nullIfs,
                      const TStringList& numericFields);
  // Copies the names into the structure's FieldNames.
  void SetFieldNames(const TStringList& fieldNames);
  // A new file date-format matcher over the structure (it must not outlive
  // this target).
  std::unique_ptr<TFileDateFormatMatcher> CreateDateFormatMatcher();
  // Frees the writer when there is one.
  void FreeWriter() { FWriter.reset(); }

protected:
  void SetWriter(std::unique_ptr<TDataWriter> writer) { FWriter = std::move(writer); }

private:
  std::unique_ptr<TDataWriter> FWriter;
};
