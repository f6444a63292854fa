// The "Map Fields" dialog: the field map of one source item onto one
// destination item of the item-map page, edited in a grid of one row per
// source column (include flag, source field, destination field, date
// format, numeric flag) and handed back as a field-map string.
//
// Its user sets SourceOptions and DestOptions, calls LoadFieldMap with the
// item's map string, then Execute; when that returns true, MapString holds
// the edited map. Loading applies the map to both options (the source's
// column selection and the destination's columns).
#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class TDestOptions;
class TSourceOptions;
class TStringGrid;

class TMapFieldsDlg : public QDialog {
  Q_OBJECT
public:
  // The column list of grdFieldMap.
  enum TColumn { ColInclude = 0, ColSource, ColDest, ColDateFormat, ColNullIf, ColNumeric };

  explicit TMapFieldsDlg(QWidget* parent = nullptr);
  ~TMapFieldsDlg() override;

  // Set before LoadFieldMap; not owned.
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  // The result: set by OK when the checks pass.
  std::string MapString;
  bool OK = false;

  // The destination's field names become the destination column's choices
  // and its date formats the date column's (hidden when it has none); the
  // map is applied to both options, then one row per source column shows
  // the result. Raises for a malformed map string.
  void LoadFieldMap(const std::string& mapString);
  // Shows the dialog modally; the OK flag.
  bool Execute();
  // Included rows need a destination, at least one row is included, and no
  // two included rows share a destination (letter case counts). A failure
  // shows its message, focuses the grid and makes the row current.
  bool ValidateMapFields();
  // One entry per row, in order, joined by "|".
  std::string BuildMapString() const;

  void OKBtnClick();
  void CancelBtnClick();
  // Ticks every row; a destination that accepts new fields gets the source
  // name for every row without a destination.
  void btnSelectAllClick();
  void btnSelectNoneClick();

  TStringGrid* grdFieldMap;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};
