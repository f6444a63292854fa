// The "Set Target" page of the import wizards: the destination schema and
// table (or a new table made through the create-table dialog), the load type
// and update key, the table or an SQL file with its encoding, and the field
// map: which source columns go into which table fields, with which date
// format and null marker. It edits the session's table destination and the
// source's column selection.
#pragma once

#include <string>

#include "UStringList.h"
#include "UWizardDlg.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDBDictionary;
class TFileNameEdit;
class TSourceOptions;
class TStringGrid;
class TTableDestOptions;

class TSetTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSetTableDlg(QWidget* parent = nullptr);
  ~TSetTableDlg() override;

  void LoadFromSession() override;
  void SaveToSession() override;

  // The checks of Next, in order; a failure shows its message, focuses the
  // control and answers false.
  bool CheckInput();

  // The field-map grid's columns (column-list entries).
  enum { colInclude = 0, colSource = 1, colTableField = 2, colDateFormat = 3, colNullIf = 4 };

  // Each of ". : \ /" becomes "_"; round, square and curly brackets go.
  static std::string NormaliseColumnName(const std::string& name);
  // The table field a source column maps to, looked up in lower case in
  // fieldsLower: the field New Table makes for the column (newTableName,
  // when given), then the normalised name, then the normalised name with
  // blanks as "_"; -1 when none is there.
  static int MatchTableField(const std::string& sourceName, const TStringList& fieldsLower,
                             const std::string& newTableName = std::string());
  // The fields New Table makes for the source columns, in source order
  // (the destination kind's naming rule); empty for a kind that cannot
  // create tables.
  static TStringList NewTableFieldNames(const TStringList& sourceNames);

  // The handlers, reachable from tests.
  void FillSchemas();
  void FillTables();
  void LoadColumns();
  void BuildFieldMap();
  void btnRefreshTablesClick();
  void btnNewTableClick();
  void btnSelectAllClick();
  void btnSelectNoneClick();
  // The table fields no included row fills, shown below the map (hidden
  // when every field is filled).
  void ShowUnfilledFields();
  void rgSaveToClick();
  void cbbLoadTypeChange();
  void cbbDestTableChange();
  // Another schema chosen: its tables at once, and the table of the
  // source's name among them chosen and loaded as on entry.
  void cbbDestSchemaChange();

  QString SaveToText() const;

  const TStringList& TableFields() const { return FTableFields; }
  TDBDictionary* Dictionary() const { return FDictionary; }

  QLabel* lblDestSchema;
  QComboBox* cbbDestSchema;
  QLabel* lbl3;
  QComboBox* cbbDestTable;
  QToolButton* btnNewTable;
  QToolButton* btnRefreshTables;
  QLabel* lbl1;
  QComboBox* cbbLoadType;
  QLabel* lblUpdateKey;
  QComboBox* cbbUpdateKey;
  QLabel* Label1;
  QWidget* rgSaveTo;
  QRadioButton* rbDatabaseTable;
  QRadioButton* rbSqlFile;
  QLabel* lblSqlFile;
  TFileNameEdit* edtSqlFile;
  QLabel* lblEncoding;
  QComboBox* cbbEncoding;
  QLabel* lbl4;
  TStringGrid* grdFieldMap;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  QLabel* lblUnfilledFields;

protected:
  void btnNextClick() override;

private:
  void FormCreate();
  // Loads the chosen table's columns; clearItems: the destination's field
  // list belongs to another table and goes first.
  void LoadTableColumns(bool clearItems);
  // Selects text in the list, adding it when missing; none for "".
  static void ShowText(QComboBox* list, const QString& text);
  int FindTable(const QString& name) const;
  // The table of the source's item name (or that name with blanks as "_")
  // is chosen and its columns loaded; without one only the field map is
  // built against the current table fields.
  void PreselectTable();
  bool Refuse(const QString& message, QWidget* control);

  TSourceOptions* SourceOptions = nullptr;
  TTableDestOptions* DestOptions = nullptr;
  TDBDictionary* FDictionary = nullptr;
  TStringList FTableFields;
  TStringList FTableFieldsLower;
  std::string CurrentSchema;
  std::string CurrentTable;
  bool FFilling = false;
};
