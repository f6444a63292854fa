// The create-table dialog: schema, table name, a columns grid and an indexes
// grid (the design view), the SQL the table creator builds from them (the
// SQL view), and OK, which checks the design and creates the table through
// the Execute SQL window. Read-only, it shows an existing table's structure.
//
// It is the real dialog behind TCreateTableDialogHook: the table creation
// commands hand it the creator, the dictionary, the name and the columns and
// run ShowModal.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "UCreateTableDialogHook.h"
#include "UStringList.h"
#include "UTableDesign.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TSqlEditor;
class TStringGrid;
class TTableCreateExecuteForm;
enum class TTableCreateStatus;

class TCreateTableDlg : public QDialog, public TCreateTableDialogHook {
  Q_OBJECT
public:
  // Columns of grdColumns and grdIndexes (data columns, from 0).
  enum { colName, colType, colDefault, colNotNull, colPrimaryKey, colAutoIncrement };
  enum { idxName, idxColumns, idxType };

  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // The pick list, the visible columns, the Indexes page and the field type
  // choices follow the creator's kind.
  void SetTableCreator(TTableCreator* creator) override;
  // Shows the schema choice when the database has schemas, with its default
  // schema selected.
  void SetDictionary(TDBDictionary* dictionary) override;
  // Selects the schema (none when it is not in the list).
  void SetSchema(const std::string& schema) override;
  // The creator's cleaned form of the name.
  void SetTableName(const std::string& name) override;
  std::string GetTableName() const override;
  // The schema chosen in the list (the proposal's when the list is hidden).
  std::string GetSchema() const override;
  // Fills the columns grid from the column list, names cleaned and unique.
  void LoadColumns() override;
  // Fills everything from a table definition.
  void LoadTableStruct(const TTableInfo& info) override;
  // Shows the dialog; true when it created the table.
  bool ShowModal() override;

  // The structure viewer: nothing can be edited, OK only closes.
  void SetReadOnly();
  // "View Form" with the design view.
  void ResetView();
  // The design as the widgets hold it.
  TTableDesign Design() const;
  // Checks the design; the first fault is shown, its page brought to the
  // front and the offending cell (or the table name) selected.
  bool ValidateInput();
  // The creator's script of the design, as the SQL view shows it.
  void RefreshSqlView();
  // The definition into the Execute SQL window; its status, and the message
  // of Created or Failed.
  TTableCreateStatus ExecuteCreate();
  // Every Data Type cell from the field type mode: the loaded type of the
  // row's name for "Auto Detect", else the mode text.
  void ApplyFieldTypeMode();
  bool Created() const { return FCreated; }
  TTableCreateExecuteForm* ExecuteForm() const { return FExecuteForm; }

  QWidget* pnlDesign;
  QLabel* lblSchema;
  QComboBox* cbbSchema;
  QLabel* lblTableName;
  QLineEdit* edtTableName;
  QLabel* lblFieldTypeMode;
  QComboBox* cbbFieldTypeMode;
  QTabWidget* pcTable;
  QWidget* tsColumns;
  QWidget* tsIndexes;
  TStringGrid* grdColumns;
  TStringGrid* grdIndexes;
  QToolButton* btnInsertColumn;
  QToolButton* btnDeleteColumn;
  QToolButton* btnInsertIndex;
  QToolButton* btnDeleteIndex;
  QWidget* pnlSql;
  TSqlEditor* synSql;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QComboBox* cbbChangeView;

private:
  void OKBtnClick();
  void CancelBtnClick();
  void cbbChangeViewChange();
  void btnInsertColumnClick() { InsertRow(grdColumns); }
  void btnDeleteColumnClick() { DeleteRow(grdColumns, "Please select the COLUMN you want to delete."); }
  void btnInsertIndexClick() { InsertRow(grdIndexes); }
  void btnDeleteIndexClick() { DeleteRow(grdIndexes, "Please select the INDEX you want to delete."); }

  void InsertRow(TStringGrid* grid);
  void DeleteRow(TStringGrid* grid, const char* noRowMessage);
  // Both grids down to their title row.
  void ClearGrids();
  // The columns grid from the proposal (its names are cleaned and unique);
  // records the loaded type of every name. withFlags: default and flags too.
  void LoadGridFromProposal(bool withFlags);
  void ShowPages();
  void ShowFault(const TTableDesign::TFault& fault);

  TTableCreateExecuteForm* FExecuteForm;
  TStringList FTypeByColumn;
  bool FReadOnly = false;
  bool FCreated = false;
};
