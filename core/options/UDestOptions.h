// The base of every destination option model: the per-column settings of the
// destination that the field map produces, the writer a run uses, and the
// operations through which the convert item and the item maps steer a
// destination.
//
// Construction is two-phase (make it with NewModel<T>): AfterConstruction
// calls CreateSubObjects, in which the subclass creates its writers,
// structure and date-format matcher.
#pragma once

#include <memory>
#include <string>

#include "UDataConvertModel.h"
#include "UDataWriter.h"
#include "UDateFormatMatcher.h"
#include "UStringList.h"

// One destination column's settings, as the mapping dialog, the field mapper
// and the session keys exchange them.
struct TDestItemInfo {
  std::string Name;        // destination field name
  std::string DateFormat;  // a date format, "auto detect", or empty
  std::string NullIf;      // source value written as NULL, or empty
  bool IsNumeric = false;  // write the value as a number
};

void ClearDestItemInfo(TDestItemInfo& item);

class TDestOptions : public TDataConvertModel {
public:
  TDestOptions() = default;
  ~TDestOptions() override;

  // Destination field names; the position is the destination column index.
  TStringList DestFieldNames;
  // name=format per destination field.
  TStringList DateFormats;
  // name=null marker per destination field.
  TStringList NullIfs;
  // Names of the fields written as numbers.
  TStringList NumericFields;

  // Set by the N-to-N item map when it selects an item.
  bool IsNToN = false;
  // The destination receives several source items one after the other; with
  // it, IsFirstItem and IsLastItem tell where the current item stands.
  bool IsNTo1 = false;
  bool IsFirstItem = false;
  bool IsLastItem = false;

  // The writer of the run (null before CreateDataWriter).
  TDataWriter* DataWriter() const { return FDataWriter; }
  // Decides which fields may carry a date format (null until the subclass
  // makes one).
  TDateFormatMatcher* DateFormatMatcher() const { return FDateFormatMatcher.get(); }

  // The texts of DestFieldNames, DateFormats and NullIfs are equal line by
  // line and letter by letter; NumericFields and the flags are not compared.
  bool Equals(const TDataConvertModel& other) const override;
  void AfterConstruction() override;

  // The field names the destination offers for mapping. [empty]
  virtual TStringList GetDestFieldNames();
  // Creates the subclass's writers, structure and date-format matcher; called
  // once by AfterConstruction.
  virtual void CreateSubObjects() = 0;
  // Frees the writer the base owns. Subclasses that keep their own writers
  // free those instead. Owned objects are also freed with the object.
  virtual void FreeSubObjects();
  // Chooses or builds the writer for the run and makes it DataWriter.
  virtual void CreateDataWriter() = 0;
  // When true, every item of an N-to-1 run after the first re-applies the
  // source columns through RefreshAfterNTo1First. [false]
  virtual bool NeedRefreshAfterNTo1First() { return false; }
  virtual void RefreshAfterNTo1First(const TStringList& sourceColumnNames) {}
  // False: the item is prepared but no rows are converted. [true]
  virtual bool NeedConvertData() { return true; }
  // The field mapper may map an unmatched source field to a new destination
  // field of the same name while the destination has no fields. [false]
  virtual bool AllowsNewFields() { return false; }
  // One line naming where the rows go.
  virtual std::string GetDestDescription() = 0;
  // The name of the destination item.
  virtual std::string GetDestItemName() = 0;
  // Adds an "auto detect" date-format entry for each selected field.
  virtual void AddAutoDetectDateFormats() = 0;

  // Empties the four lists; the flags stay.
  void ClearDestItems();
  // Adds a column as the field map gives it: the date format only when the
  // matcher accepts the field.
  void AddDestItem(const TDestItemInfo& item);
  // Adds a column as a session file gives it: a date format is kept as it is.
  void LoadDestItem(const TDestItemInfo& item);
  // Index must lie in 0 .. GetDestFieldCount - 1 (the list's index error otherwise).
  const std::string& GetDestFieldName(int index) const;
  std::string GetDateFormat(int index) const;
  std::string GetNullIf(int index) const;
  bool IsNumericField(int index) const;
  int GetDestFieldCount() const { return DestFieldNames.Count(); }
  // Refresh, then CreateDataWriter.
  void PrepareConvert();

protected:
  // A writer that this object owns becomes DataWriter.
  void SetOwnedDataWriter(std::unique_ptr<TDataWriter> writer);
  // A writer kept elsewhere (by the subclass) becomes DataWriter.
  void SetDataWriter(TDataWriter* writer) { FDataWriter = writer; }
  void SetDateFormatMatcher(std::unique_ptr<TDateFormatMatcher> matcher) { FDateFormatMatcher = std::move(matcher); }

private:
  void AddItem(const TDestItemInfo& item, bool askMatcher);

  std::unique_ptr<TDataWriter> FOwnedDataWriter;
  TDataWriter* FDataWriter = nullptr;
  std::unique_ptr<TDateFormatMatcher> FDateFormatMatcher;
  bool FSubObjectsCreated = false;
};
