// The wizard page "Map Items" of the wizard that converts a set of sources
// into a set of destinations: one row per source item, whether it is
// converted, which destination item receives it (an existing one or "To Be
// Created") and, for an existing one, its field map edited in the "Map
// Fields" dialog. The result goes into the session's N-to-N item map; the
// field maps are kept by the map's destination side, per source item.
//
// For a destination that is a set of files the page lists only the source
// items, and every item is converted.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "UWizardDlg.h"

class QPushButton;
class TFieldsMapper;
class TItemMapSide;
class TMapFieldsDlg;
class TNItemSourceSetOptions;
class TNToNItemMapOptions;
class TStringGrid;

class TItemMapDlg : public TWizardDlg {
  Q_OBJECT
public:
  // The column list of grdItems.
  enum TColumn { ColInclude = 0, ColSourceItem, ColDestItem, ColFields, ColResult, ColRows };

  explicit TItemMapDlg(QWidget* parent = nullptr);
  ~TItemMapDlg() override;

  void LoadFromSession() override;
  void SaveToSession() override;
  // Every included row needs a source item and, where destinations show, a
  // destination whose field map passes the field mapper's check; no two
  // included rows share an existing destination. A failure shows its
  // message, focuses the grid and makes the row current.
  bool ValidateItemMap();

  // The grid from the source set's items (see the header comment).
  void FillItemGrid();
  // AutoMapRow for every row whose destination exists.
  void AutoMapExistingRows();
  // The source set selects the row's item, the destination set its
  // destination item.
  void SelectRowItem(int row);
  // The automatic field map of the row's source onto its destination is
  // stored for the row's source item.
  void AutoMapRow(int row);
  // A destination chosen in the pick list of a row: an existing one gets an
  // automatic field map, "To Be Created" an empty one.
  void grdItemsPickListSelect(int col, int row);
  // The "Fields" button of a row: the "Map Fields" dialog for its field map.
  void grdItemsEditButtonClick(int col, int row);
  void btnSelectAllClick();
  void btnSelectNoneClick();

  // The destination is a set of files.
  bool FilesDestination() const { return FFilesDest; }
  TMapFieldsDlg* MapFieldsDlg() const { return FMapFieldsDlg; }

  TStringGrid* grdItems;
  QWidget* pnlWorkBottom;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;

protected:
  void btnNextClick() override;

private:
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);

  TMapFieldsDlg* FMapFieldsDlg;
  std::unique_ptr<TFieldsMapper> FFieldsMapper;
  TNItemSourceSetOptions* FSourceSet = nullptr;
  TNToNItemMapOptions* FItemMap = nullptr;
  TItemMapSide* FItemSourceSide = nullptr;
  TItemMapSide* FItemDestSide = nullptr;
  bool FFilesDest = false;
};

// The destination item that a session creates.
inline constexpr const char* ToBeCreatedItem = "To Be Created";
