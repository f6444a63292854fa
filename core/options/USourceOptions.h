// The base of every source option model. It owns the origin reader of its
// source (the subclass creates it), learns the source's column names and up
// to ten sample rows from it, keeps which columns the user selected, and
// hands the convert item a reader that delivers exactly the selected
// columns. It also owns the source's table structure.
//
// The column selection is kept in two parallel lists: Columns (0-based
// origin indexes as decimal texts, in output order) and SelectedColumnNames.
// When the source has real column names (CompareColumnsByName), the names
// decide; otherwise (a text file without header row, whose "names" are the
// values of its first record) the positions decide.
//
// Construction is two-phase (make it with NewModel<T>): AfterConstruction
// calls CreateTableStruct and then CreateOriginReader.
#pragma once

#include <memory>
#include <string>

#include "UDataConvertModel.h"
#include "UDataReader.h"
#include "UPartColumnDataReaderAdapter.h"
#include "USampleRows.h"
#include "UStringList.h"
#include "UTableStruct.h"

// The most sample rows a source reads.
inline constexpr int SourceSampleRowCount = 10;

class TSourceOptions : public TDataConvertModel {
public:
  TSourceOptions();
  ~TSourceOptions() override;

  // "SetType1To1" (the default), "SetTypeNTo1" or "SetTypeNToN".
  std::string SetType = "SetType1To1";
  // The source item's name without folder and extension (file sources).
  std::string ItemName;
  // The name offered for a table created for this source.
  std::string DefaultTableName;
  // In an N-to-N set, keep the column selection from item to item.
  bool MapColumns = false;
  // Selected origin column indexes, 0-based, as decimal texts, in output order.
  TStringList Columns;
  // The names of the selected columns, parallel to Columns.
  TStringList SelectedColumnNames;
  // All column names of the origin source, in source order.
  TStringList ColumnNames;
  // Up to ten rows, one value per origin column.
  TSampleRows SampleRows;

  // The reader over the whole source (null before CreateOriginReader).
  TDataReader* OriginReader() const { return FOriginReader.get(); }
  TTableStruct& TableStruct() const { return *FTableStruct; }

  // Writes "Columns" (1-based, joined by "|"), "SelectedColumnNames" (joined
  // by "|") and "MapColumns".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Reads them back; missing or empty keys leave the lists as they are. A
  // "Columns" entry that is not a whole number from 0 stops the load with an
  // error naming the key, and the lists stay as they were.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // The texts of Columns and SelectedColumnNames and MapColumns are equal.
  bool Equals(const TDataConvertModel& other) const override;
  // Re-reads the column names and the sample rows from the origin reader.
  void Refresh() override;
  // The base text, CR LF, "Source:" + GetSourceName.
  std::string Describe() const override;
  void AfterConstruction() override;

  virtual void CreateTableStruct();
  // The reader for the run: the origin reader when every column is selected,
  // otherwise the column subset over it (kept by this object; it replaces the
  // subset of the previous call).
  virtual TDataReader* CreateDataReader();
  virtual void CreateOriginReader() = 0;
  // Passes the subclass's settings to the origin reader.
  virtual void ConfigureReader() = 0;
  // [ConfigureReader]
  virtual void ConfigureReaderForSample();
  // The structure's field names become SelectedColumnNames.
  virtual void ApplyColumnsToStruct();
  // ColumnNames at every index of Columns, in the order of Columns (the
  // empty name for an index the source lacks).
  virtual TStringList GetSelectedColumnNames() const;
  // Raises the missing-columns error when a selected column is not in the
  // source (see CheckSelectedColumns).
  virtual void DropInvalidColumns();
  // The source has real column names. [true]
  virtual bool CompareColumnsByName() const { return true; }
  virtual void BeforePrepareConvert() {}
  // Position of name in ColumnNames (letter case ignored), -1 when absent.
  virtual int GetColumnIndex(const std::string& name) const;
  // [ApplyColumnsToStruct]
  virtual void PrepareTableStruct();
  // The text for logs and summaries.
  virtual std::string GetSourceName() const = 0;
  virtual std::string GetItemName() const = 0;
  // The data file of the current set item.
  virtual void SetDataFile(const std::string& fileName) = 0;
  virtual void SetSourceProperty(const std::string& name, const std::string& value) = 0;
  virtual std::string GetSourceProperty(const std::string& name) const = 0;

  // BeforePrepareConvert, Refresh, the column check, all columns when none
  // is selected, ApplyColumnsToStruct, ConfigureReader.
  void PrepareConvert();
  // Empties ColumnNames and SampleRows and resets the structure.
  void ClearSourceState();
  void ClearColumnsIfUnmapped();
  void ClearColumns();
  void AddSelectedColumn(int index, const std::string& name);
  void SelectAllColumns();
  // When SelectedColumnNames is not empty: every selected column keeps its
  // stored position while the column there bears its name (exactly);
  // otherwise it is looked up by its name (ColumnIndexByName).
  void ColumnIndexesFromNames();
  // GetColumnIndex of name; raises, naming it, when the header holds the
  // name more than once (letter case ignored).
  int ColumnIndexByName(const std::string& name) const;
  bool AllColumnsSelected() const;
  int SelectedColumnCount() const { return Columns.Count(); }
  int OriginColumnCount() const { return ColumnNames.Count(); }
  bool IsColumnSelected(int index) const { return Columns.IndexOf(std::to_string(index)) >= 0; }
  int IndexOfColumn(int index) const { return Columns.IndexOf(std::to_string(index)); }
  TStringList GetFieldTypesText() const { return FTableStruct->GetFieldTypesText(); }
  // Follows the selection to the next item of an N-to-1 set whose column
  // names differ from those of the previous item.
  void RemapSelectedColumns(const TStringList& previousColumnNames);
  // Columns := the index of every selected name in the current source
  // (ColumnIndexByName).
  void MapColumnsByName();
  // Raises "Selected columns not found in " + source + ": " + names + "."
  // when an entry of Columns is negative or beyond the source's columns.
  void CheckSelectedColumns() const;

protected:
  void SetOriginReader(std::unique_ptr<TDataReader> reader) { FOriginReader = std::move(reader); }
  void SetTableStruct(std::unique_ptr<TTableStruct> tableStruct) { FTableStruct = std::move(tableStruct); }

private:
  std::unique_ptr<TTableStruct> FTableStruct;
  std::unique_ptr<TDataReader> FOriginReader;
  TPartColumnDataReaderAdapter FColumnAdapter;
  bool FConstructed = false;
};

// The integer of a column index text; raises the conversion error otherwise.
int ColumnIndexFromText(const std::string& text);
