// The link of a field editor to one field of a data set: the data set (the
// grid's data source), the field by name, a read-only flag and whether the
// value was changed through the link.
#pragma once

#include <string>
#include <string_view>

#include "UQueryDataSet.h"

class TFieldDataLink {
public:
  TQueryDataSet* DataSource() const { return FDataSet; }
  void SetDataSource(TQueryDataSet* dataSet);
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string_view name) { FFieldName = name; }
  // Read-only when set so or when the data set cannot be modified.
  bool ReadOnly() const;
  void SetReadOnly(bool v) { FReadOnly = v; }

  // -1 when the data set is closed or has no such field.
  int FieldIndex() const;
  bool HasField() const { return FieldIndex() >= 0; }
  // The field's description; only when HasField.
  const TUniFieldDesc& Field() const;
  // The value of the current record (nullopt for NULL or no record).
  TCellValue Value() const;
  std::string Text() const { return Value().value_or(std::string()); }

  // Puts the data set into edit mode; false when read-only.
  bool Edit();
  // The current record's value in the edit buffer (Edit first).
  void SetValue(TCellValue value);
  bool Modified() const { return FModified; }
  void SetModified() { FModified = true; }
  // Forgets the modification (after a post or a cancel).
  void Reset() { FModified = false; }
  // The data set's Post / Cancel; both forget the modification.
  void Post();
  void Cancel();

private:
  TQueryDataSet* FDataSet = nullptr;
  std::string FFieldName;
  bool FReadOnly = false;
  bool FModified = false;
};
