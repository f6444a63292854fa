/*
 * Fills a grid with one row per source item, lets the user pair each with a destination, and
 * writes the pairs back to the session. LoadFromSession must run first, since it sets the source
 * set, item map and side pointers that the handlers and SaveToSession use. Field maps take a
 * separate path: AutoMapRow and the field dialog store them in the destination side as soon as
 * they are made, keyed by source item, so SaveToSession writes only the rows. Grid row 0 is the
 * header, so row r belongs to source item r - 1. Next runs ValidateItemMap before moving on.
 */
#include "UItemMapDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ConvertFileUtils.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "UFieldsMapper.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UItemMapSide.h"
#include "UItemMapSourceColumnOptions.h"
#include "UMapFieldsDlg.h"
#include "UMapGridUtils.h"
#include "UNItemSourceSetOptions.h"
#include "UNToNItemMapOptions.h"
#include "UNamed.h"
#include "UStringGrid.h"
#include "USysUtils.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
// TColumn values count from 0 but the grid's cells have one extra column in front, so ColDestItem
// (2) is cell column 3. SetColumnVisible, SetColumnKind and the like take the TColumn value
// itself; Cells, SetCells and the columns passed to the grid handlers use the shifted number.
int GridCol(int column) { return column + 1; }
}  // namespace

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("ItemMapDlg");
  setMinimumSize(640, 400);
  QWidget* work = BuildPageFrame();
  SetSteps({"Start", "Config", "Preview", "Summary", "Finish"}, 0);
  auto* layout = new QVBoxLayout(work);
  layout->setContentsMargins(0, 0, 0, 0);

  grdItems = Named(new TStringGrid(work), "grdItems");
  grdItems->SetColCount(7);
  grdItems->SetColumns({
      {"Include", TStringGrid::TColumnKind::CheckBox, 60},
      {"Source Item", TStringGrid::TColumnKind::Text, 140},
      {"Destination Item", TStringGrid::TColumnKind::Text, 160},
      {"Fields", TStringGrid::TColumnKind::Button, 120},
      {"Result", TStringGrid::TColumnKind::Text, 80},
      {"Rows", TStringGrid::TColumnKind::Text, 80},
  });
  grdItems->SetColumnReadOnly(ColSourceItem, true);
  grdItems->SetColumnVisible(ColResult, false);
  grdItems->SetColumnVisible(ColRows, false);
  grdItems->SetEditing(true);
  layout->addWidget(grdItems, 1);

  pnlWorkBottom = Named(new QWidget(work), "pnlWorkBottom");
  auto* bottom = new QHBoxLayout(pnlWorkBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  btnSelectAll = Named(new QPushButton("Select All", pnlWorkBottom), "btnSelectAll");
  btnSelectNone = Named(new QPushButton("Select None", pnlWorkBottom), "btnSelectNone");
  btnSelectAll->setAutoDefault(false);
  btnSelectNone->setAutoDefault(false);
  bottom->addWidget(btnSelectAll);
  bottom->addWidget(btnSelectNone);
  bottom->addStretch(1);
  layout->addWidget(pnlWorkBottom);

  FMapFieldsDlg = Named(new TMapFieldsDlg(this), "MapFieldsDlg");
  FFieldsMapper = std::make_unique<TFieldsMapper>();

  connect(btnSelectAll, &QPushButton::clicked, this, Guarded(this, &TItemMapDlg::btnSelectAllClick));
  connect(btnSelectNone, &QPushButton::clicked, this, Guarded(this, &TItemMapDlg::btnSelectNoneClick));
  connect(grdItems, &TStringGrid::CellChanged, this, Guarded(this, &TItemMapDlg::grdItemsPickListSelect));
  connect(grdItems, &TStringGrid::ButtonClicked, this, Guarded(this, &TItemMapDlg::grdItemsEditButtonClick));
}

// Defined here rather than in the header, which only forward-declares TFieldsMapper: unique_ptr
// needs the complete type to delete it.
TItemMapDlg::~TItemMapDlg() = default;

QString TItemMapDlg::Cell(int column, int row) const { return grdItems->Cells(GridCol(column), row); }

void TItemMapDlg::SetCell(int column, int row, const QString& text) {
  grdItems->SetCells(GridCol(column), row, text);
}

void TItemMapDlg::LoadFromSession() {
  if (!Session) throw Exception("TItemMapDlg.LoadFromSession: the page has no session.");
  FSourceSet = dynamic_cast<TNItemSourceSetOptions*>(&Session->SourceSet());
  FItemMap = dynamic_cast<TNToNItemMapOptions*>(&Session->ItemMap());
  if (!FSourceSet || !FItemMap)
    throw Exception("TItemMapDlg.LoadFromSession: the session does not map a set of sources onto a set of "
                    "destinations.");
  FItemSourceSide = &FItemMap->ItemSourceSide();
  FItemDestSide = &FItemMap->ItemDestSide();
  FFilesDest = IsFilesSetType(Session->TypeOptions().DestType);
  FillItemGrid();
  // AutoMapRow overwrites the stored field map, so a loaded session is left out to keep the maps
  // it brought.
  if (!FFilesDest && !SessionLoaded) AutoMapExistingRows();
}

void TItemMapDlg::FillItemGrid() {
  const bool showDest = !FFilesDest;
  grdItems->SetColumnVisible(ColInclude, showDest);
  grdItems->SetColumnVisible(ColDestItem, showDest);
  grdItems->SetColumnVisible(ColFields, showDest);
  pnlWorkBottom->setVisible(showDest);
  QStringList pickList;
  if (showDest) {
    grdItems->SetColumnKind(ColDestItem, TStringGrid::TColumnKind::PickList);
    const TStringList existing = FItemDestSide->GetExistingDestItems();
    for (int i = 0; i < existing.Count(); ++i) pickList << Q(existing[i]);
    pickList << ToBeCreatedItem;
    grdItems->SetColumnPickList(ColDestItem, pickList);
  }
  // The pick list's entry for a name, letter case ignored; "To Be Created"
  // when it has none.
  auto pickListEntry = [&pickList](const std::string& name) {
    // Returns the list's own spelling, not the name passed in: with "orders" in the list, "ORDERS"
    // yields "orders". Later checks compare cell text exactly, so they depend on this.
    for (const QString& entry : pickList)
      if (entry.compare(Q(name), Qt::CaseInsensitive) == 0) return entry;
    return QString(ToBeCreatedItem);
  };

  const TStringList names = FSourceSet->GetItemNames();
  grdItems->SetRowCount(names.Count() + 1);
  for (int i = 0; i < names.Count(); ++i) {
    const int row = i + 1;
    const std::string& name = names[i];
    // An entry the map already holds for the item (a session loaded from a
    // file, or the page entered again) keeps its choice.
    const TItemMapItem* stored = nullptr;
    // The loop has no break: if several entries name the same source item, the last one wins.
    for (const auto& item : FItemMap->Items)
      if (item->SourceItem == name) stored = item.get();
    // A new item starts ticked. With a files destination the Include column is hidden, so a stored
    // false is overridden; the user would have no way to tick it again.
    SetCell(ColInclude, row, BoolToCheckText(stored == nullptr || stored->Include || FFilesDest));
    SetCell(ColSourceItem, row, Q(name));
    if (showDest) {
      // A stored destination wins; otherwise the source side suggests a name and the destination
      // side looks for it. Either result still passes through pickListEntry, so a destination that
      // is no longer listed becomes "To Be Created".
      const std::string dest = stored && !stored->DestItem.empty()
                                   ? stored->DestItem
                                   : FItemDestSide->FindExistingDestItem(FItemSourceSide->SuggestDestItem(name));
      SetCell(ColDestItem, row, pickListEntry(dest));
      SetCell(ColFields, row, "Click To Config");
    }
  }
}

void TItemMapDlg::AutoMapExistingRows() {
  for (int row = 1; row < grdItems->RowCount(); ++row)
    if (Cell(ColDestItem, row) != ToBeCreatedItem) AutoMapRow(row);
}

// Moves the current item of both sets, so that CurrentSource and CurrentDest afterwards refer to
// this row. Row 1 selects source index 0. The previous selection is not put back.
void TItemMapDlg::SelectRowItem(int row) {
  FSourceSet->SelectItem(row - 1);
  const std::string dest = Cell(ColDestItem, row).toStdString();
  Session->DestSet().SelectItem({dest, dest});
}

void TItemMapDlg::AutoMapRow(int row) {
  // Has to come first: the two options below are read from the sets' current items.
  SelectRowItem(row);
  FFieldsMapper->SourceOptions = &FSourceSet->CurrentSource();
  FFieldsMapper->DestOptions = &Session->DestSet().CurrentDest();
  FFieldsMapper->BuildAutoMap();
  FItemDestSide->SetFieldMap(Cell(ColSourceItem, row).toStdString(), FFieldsMapper->MapString);
}

void TItemMapDlg::grdItemsPickListSelect(int col, int row) {
  // Changes in other columns, in the header row or before a session is loaded are ignored, so
  // ticking Include does not rebuild a field map.
  if (col != GridCol(ColDestItem) || row < 1 || !FItemDestSide) return;
  if (Cell(ColDestItem, row) != ToBeCreatedItem)
    AutoMapRow(row);
  else
    FItemDestSide->SetFieldMap(Cell(ColSourceItem, row).toStdString(), std::string());
}

void TItemMapDlg::grdItemsEditButtonClick(int col, int row) {
  if (col != GridCol(ColFields) || row < 1 || !FItemDestSide) return;
  const QString dest = Cell(ColDestItem, row);
  if (dest.isEmpty() || dest == ToBeCreatedItem) {
    TInteraction::Current().ShowMessage("Please enter existing Destination Item");
    return;
  }
  SelectRowItem(row);
  const std::string sourceItem = Cell(ColSourceItem, row).toStdString();
  FMapFieldsDlg->SourceOptions = &FSourceSet->CurrentSource();
  FMapFieldsDlg->DestOptions = &Session->DestSet().CurrentDest();
  // Loading applies the map to the current options even if the user then cancels; only the stored
  // string waits for OK.
  FMapFieldsDlg->LoadFieldMap(FItemDestSide->GetFieldMap(sourceItem));
  if (FMapFieldsDlg->Execute()) FItemDestSide->SetFieldMap(sourceItem, FMapFieldsDlg->MapString);
}

void TItemMapDlg::btnSelectAllClick() { CheckAllGridRows(grdItems, ColInclude); }

void TItemMapDlg::btnSelectNoneClick() { UncheckAllGridRows(grdItems, ColInclude); }

bool TItemMapDlg::ValidateItemMap() {
  const int rows = grdItems->RowCount();
  // The result is always false, so a check can report and leave in one statement. Row 0 means no
  // particular row and keeps the current one.
  auto fail = [this](const QString& message, int row) {
    TInteraction::Current().ShowMessage(message);
    if (row > 0) grdItems->SetRow(row);
    grdItems->setFocus();
    return false;
  };
  bool any = false;
  for (int r = 1; r < rows && !any; ++r) any = Cell(ColInclude, r) == "1";
  if (!any) return fail("please select map items", 0);

  const bool destShown = grdItems->ColumnVisible(ColDestItem);
  for (int r = 1; r < rows; ++r) {
    // Unticked rows are not checked, so an incomplete one does not block Next.
    if (Cell(ColInclude, r) != "1") continue;
    const QString number = QString::number(r);
    const QString source = Cell(ColSourceItem, r), dest = Cell(ColDestItem, r);
    if (source.isEmpty()) return fail("please select Source Item at " + number, r);
    if (!destShown) continue;
    if (dest.isEmpty()) return fail("please select Destination Item at " + number, r);
    // A destination still to be created is accepted without a map check, and the duplicate search
    // below lets several rows share it.
    if (dest == ToBeCreatedItem) continue;
    std::string problem;
    try {
      problem = FFieldsMapper->CheckMapString(FItemDestSide->GetFieldMap(source.toStdString()));
    } catch (const Exception& e) {
      // A stored map that cannot be read is reported like any other fault.
      problem = e.Message();
    }
    if (!problem.empty()) return fail(Q(problem) + " at " + number + " - " + source + " - " + dest, r);
  }

  if (destShown) {
    auto included = [this](int r) { return Cell(ColInclude, r) != "0"; };
    for (int i = 1; i < rows; ++i) {
      if (!included(i)) continue;
      const QString dest = Cell(ColDestItem, i);
      if (dest == ToBeCreatedItem) continue;
      for (int j = 1; j < rows; ++j) {
        if (j == i || !included(j) || Cell(ColDestItem, j) != dest) continue;
        // Here i is the lowest row with a clash, so j is the later row: if rows 2 and 4 share a
        // destination, the message names #4 against #2 and row 4 becomes current.
        return fail("Destination item #" + QString::number(j) + " should not same as Destination item #" +
                        QString::number(i) + " please change it.",
                    j);
      }
    }
  }
  return true;
}

void TItemMapDlg::btnNextClick() {
  if (ValidateItemMap()) DoNext();
}

void TItemMapDlg::SaveToSession() {
  FItemMap->Items.clear();
  const int rows = grdItems->RowCount();
  if (FFilesDest) {
    TStringList names;
    bool all = true;
    for (int r = 1; r < rows; ++r) {
      if (Cell(ColInclude, r) == "1")
        names.Add(Cell(ColSourceItem, r).toStdString());
      else
        all = false;
    }
    FillItemMapItems(*FItemSourceSide->Items(), names);
    FItemSourceSide->SetAllItemsIncluded(all);
    return;
  }
  // Unticked rows are saved as well, so that FillItemGrid can restore their destination and
  // cleared Include later. "To Be Created" is stored as literal text.
  for (int r = 1; r < rows; ++r) {
    auto item = std::make_unique<TItemMapItem>();
    item->Include = Cell(ColInclude, r) == "1";
    item->SourceItem = Cell(ColSourceItem, r).toStdString();
    item->DestItem = Cell(ColDestItem, r).toStdString();
    FItemMap->Items.push_back(std::move(item));
  }
}
