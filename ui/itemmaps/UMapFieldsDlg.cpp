/*
 * Shows a field map as grid rows, lets the user edit it, and turns the rows back into a map
 * string. LoadFieldMap applies the incoming string to the source and destination options and then
 * fills the grid from those options, not from the string. Edits stay in the grid: OK checks them
 * and writes MapString, while Cancel leaves MapString as it was. Since the same dialog can be run
 * again, a caller should read MapString only after Execute returns true.
 */
#include "UMapFieldsDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "UDestOptions.h"
#include "UFieldsMapItemInfo.h"
#include "UFieldsMapStringTranslator.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UMapGridUtils.h"
#include "UNamed.h"
#include "USourceOptions.h"
#include "UStringGrid.h"
#include "USysUtils.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
// Cell columns are one higher than TColumn values: ColDest (2) is cell column 3. Column settings
// such as SetColumnPickList take the unshifted value.
int GridCol(int column) { return column + 1; }
}  // namespace

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("MapFieldsDlg");
  setWindowTitle("Map Fields");
  setMinimumSize(520, 320);
  auto* layout = new QVBoxLayout(this);

  grdFieldMap = Named(new TStringGrid(this), "grdFieldMap");
  grdFieldMap->SetColCount(7);
  grdFieldMap->SetColumns({
      {"Include", TStringGrid::TColumnKind::CheckBox, 60},
      {"Source Field", TStringGrid::TColumnKind::Text, 100},
      {"Destination Field", TStringGrid::TColumnKind::PickList, 120},
      {"Date Format", TStringGrid::TColumnKind::PickList, 100},
      {"NULLIF", TStringGrid::TColumnKind::Text, 64},
      {"Is Numeric", TStringGrid::TColumnKind::CheckBox, 64},
  });
  grdFieldMap->SetColumnReadOnly(ColSource, true);
  grdFieldMap->SetColumnVisible(ColNullIf, false);
  grdFieldMap->SetColumnVisible(ColNumeric, false);
  grdFieldMap->SetEditing(true);
  grdFieldMap->setSelectionMode(QAbstractItemView::ContiguousSelection);
  layout->addWidget(grdFieldMap, 1);

  auto* buttons = new QHBoxLayout;
  btnSelectAll = Named(new QPushButton("Select All", this), "btnSelectAll");
  btnSelectNone = Named(new QPushButton("Select None", this), "btnSelectNone");
  OKBtn = Named(new QPushButton("OK", this), "OKBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  btnSelectAll->setAutoDefault(false);
  btnSelectNone->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  // Enter confirms the dialog; the other buttons give up auto-default so that they cannot take
  // over this role when focused.
  OKBtn->setDefault(true);
  buttons->addWidget(btnSelectAll);
  buttons->addWidget(btnSelectNone);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(btnSelectAll, &QPushButton::clicked, this, Guarded(this, &TMapFieldsDlg::btnSelectAllClick));
  connect(btnSelectNone, &QPushButton::clicked, this, Guarded(this, &TMapFieldsDlg::btnSelectNoneClick));
  connect(OKBtn, &QPushButton::clicked, this, Guarded(this, &TMapFieldsDlg::OKBtnClick));
  connect(CancelBtn, &QPushButton::clicked, this, Guarded(this, &TMapFieldsDlg::CancelBtnClick));
}

TMapFieldsDlg::~TMapFieldsDlg() = default;

void TMapFieldsDlg::LoadFieldMap(const std::string& mapString) {
  if (!SourceOptions || !DestOptions)
    throw Exception("TMapFieldsDlg.LoadFieldMap: the source and the destination are not set.");
  QStringList fields;
  // Taken before Apply changes the destination's columns, so the choices are the names it had on
  // entry.
  const TStringList names = DestOptions->GetDestFieldNames();
  for (int i = 0; i < names.Count(); ++i) fields << Q(names[i]);
  grdFieldMap->SetColumnPickList(ColDest, fields);
  SetGridPickList(grdFieldMap, *DestOptions, ColDateFormat);

  TFieldsMapStringTranslator translator;
  translator.SourceOptions = SourceOptions;
  translator.DestOptions = DestOptions;
  translator.Apply(mapString);

  const int count = SourceOptions->ColumnNames.Count();
  grdFieldMap->SetRowCount(count + 1);
  for (int d = 0; d < count; ++d) {
    const int row = d + 1;
    QString include = "0", dest, dateFormat, numeric = "0";
    if (SourceOptions->IsColumnSelected(d)) {
      include = "1";
      // The destination field is looked up by k, which can differ from d. If IndexOfColumn gives 1
      // for the column at d = 2, grid row 3 shows destination field 1. When k is out of range the
      // row stays ticked with no destination, and ValidateMapFields then asks for one.
      const int k = SourceOptions->IndexOfColumn(d);
      if (k >= 0 && k < DestOptions->GetDestFieldCount()) {
        dest = Q(DestOptions->GetDestFieldName(k));
        dateFormat = Q(DestOptions->GetDateFormat(k));
        numeric = BoolToCheckText(DestOptions->IsNumericField(k));
      }
    }
    grdFieldMap->SetCells(GridCol(ColInclude), row, include);
    grdFieldMap->SetCells(GridCol(ColSource), row, Q(SourceOptions->ColumnNames[d]));
    grdFieldMap->SetCells(GridCol(ColDest), row, dest);
    grdFieldMap->SetCells(GridCol(ColDateFormat), row, dateFormat);
    // This hidden column is blank after loading, and BuildMapString does not read it.
    grdFieldMap->SetCells(GridCol(ColNullIf), row, QString());
    grdFieldMap->SetCells(GridCol(ColNumeric), row, numeric);
  }
}

bool TMapFieldsDlg::Execute() {
  // Cleared first, so that closing the window without a button cannot return true from an earlier
  // run.
  OK = false;
  exec();
  return OK;
}

bool TMapFieldsDlg::ValidateMapFields() {
  const int include = GridCol(ColInclude), dest = GridCol(ColDest);
  auto included = [&](int r) { return grdFieldMap->Cells(include, r) != "0"; };
  auto fail = [&](const QString& message, int row) {
    TInteraction::Current().ShowMessage(message);
    grdFieldMap->setFocus();
    if (row > 0) grdFieldMap->SetRow(row);
    return false;
  };
  const int rows = grdFieldMap->RowCount();
  // Runs before the duplicate search, which would otherwise take two blank destinations for the
  // same name.
  for (int r = 1; r < rows; ++r)
    if (included(r) && grdFieldMap->Cells(dest, r).isEmpty())
      return fail("please config Destination field #" + QString::number(r), r);
  bool any = false;
  for (int r = 1; r < rows && !any; ++r) any = included(r);
  if (!any) return fail("please select fields.", 0);
  for (int i = 1; i < rows; ++i) {
    if (!included(i)) continue;
    for (int j = 1; j < rows; ++j) {
      // Column names of the server are the same in any letter case.
      if (j == i || !included(j) ||
          QString::compare(grdFieldMap->Cells(dest, i), grdFieldMap->Cells(dest, j), Qt::CaseInsensitive) != 0)
        continue;
      // If rows 1 and 3 hold "Name" and "NAME", the message names #3 against #1 and row 3 becomes
      // current.
      return fail("Destination field #" + QString::number(j) + " should not same as Destination field #" +
                      QString::number(i) + " please change it.",
                  j);
    }
  }
  return true;
}

std::string TMapFieldsDlg::BuildMapString() const {
  std::string result;
  for (int r = 1; r < grdFieldMap->RowCount(); ++r) {
    // Unticked rows are written too, with their flag false, so three rows give three entries and
    // two separators. A source without columns gives an empty string.
    if (r > 1) result += '|';
    result += FieldsMapEntry(grdFieldMap->Cells(GridCol(ColInclude), r) == "1",
                             grdFieldMap->Cells(GridCol(ColSource), r).toStdString(),
                             grdFieldMap->Cells(GridCol(ColDest), r).toStdString(),
                             grdFieldMap->Cells(GridCol(ColDateFormat), r).toStdString(),
                             grdFieldMap->Cells(GridCol(ColNumeric), r) == "1");
  }
  return result;
}

void TMapFieldsDlg::OKBtnClick() {
  // A failed check leaves the dialog open and MapString untouched.
  if (!ValidateMapFields()) return;
  MapString = BuildMapString();
  OK = true;
  accept();
}

void TMapFieldsDlg::CancelBtnClick() {
  OK = false;
  reject();
}

void TMapFieldsDlg::btnSelectAllClick() {
  CheckAllGridRows(grdFieldMap, ColInclude);
  // Where new fields are not accepted, blank destinations stay blank and OK refuses them until the
  // user picks one.
  if (!DestOptions || !DestOptions->AllowsNewFields()) return;
  // Destinations already chosen are kept. A copied source name can equal one of them;
  // ValidateMapFields catches that on OK.
  for (int r = 1; r < grdFieldMap->RowCount(); ++r)
    if (grdFieldMap->Cells(GridCol(ColDest), r).isEmpty())
      grdFieldMap->SetCells(GridCol(ColDest), r, grdFieldMap->Cells(GridCol(ColSource), r));
}

void TMapFieldsDlg::btnSelectNoneClick() { UncheckAllGridRows(grdFieldMap, ColInclude); }
