/*
 * Builds the create-table dialog and carries a table definition between the hook base's proposal,
 * the cells of two grids and the SQL of the table creator. Loading goes from the proposal into the
 * grids; after that the widgets hold the design, and Design() reads them back for the check, the
 * SQL view and the creation. Both the SQL view and the creation need a creator, so SetTableCreator
 * has to come before them. OK checks the design, hands it to the execute window and closes the
 * dialog when the table was created; otherwise the dialog stays open with its input. In Cells, row
 * 0 is the title row and column 0 is fixed, so data starts at 1 in both directions.
 */
#include "UCreateTableDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "UDBDictionary.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UNamed.h"
#include "USqlEditor.h"
#include "UStringGrid.h"
#include "USysUtils.h"
#include "UTableCreateExecuteForm.h"
#include "UTableCreator.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A flag as a check-box cell holds it: "1" ticked, "0" clear. Definitions
// read from a database say "-1" for true.
QString FlagCell(const std::string& flag) { return StrToBoolDef(flag, false) ? "1" : "0"; }

QToolButton* RowButton(QWidget* parent, const char* text, const char* hint, const char* name) {
  auto* b = Named(new QToolButton(parent), name);
  b->setText(text);
  b->setToolTip(hint);
  b->setFixedSize(26, 26);
  return b;
}

// A grid page: the grid with its two small buttons at its right.
QWidget* GridPage(QWidget* parent, TStringGrid* grid, QToolButton* insert, QToolButton* remove) {
  auto* page = new QWidget(parent);
  // The grids are made without a parent and the buttons under the dialog, so the page takes them
  // over here and deletes them with itself.
  grid->setParent(page);
  insert->setParent(page);
  remove->setParent(page);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(insert);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(grid, 1);
  layout->addLayout(buttons);
  return page;
}
}  // namespace

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle("Create Table");
  setMinimumSize(644, 388);
  resize(720, 420);

  pnlDesign = Named(new QWidget(this), "pnlDesign");
  lblSchema = Named(new QLabel("Schema", pnlDesign), "lblSchema");
  cbbSchema = Named(new QComboBox(pnlDesign), "cbbSchema");
  cbbSchema->setMinimumWidth(120);
  lblTableName = Named(new QLabel("Table Name", pnlDesign), "lblTableName");
  edtTableName = Named(new QLineEdit(pnlDesign), "edtTableName");
  edtTableName->setMinimumWidth(150);
  lblTableName->setBuddy(edtTableName);
  lblFieldTypeMode = Named(new QLabel("Field Type ", pnlDesign), "lblFieldTypeMode");
  cbbFieldTypeMode = Named(new QComboBox(pnlDesign), "cbbFieldTypeMode");
  cbbFieldTypeMode->setMinimumWidth(120);

  grdColumns = Named(new TStringGrid(nullptr), "grdColumns");
  // Six data columns plus the fixed column 0. Cells and SetColWidths count the fixed one, hence
  // the "+ 1" throughout, while SetColumnTitle, SetColumnKind and their like take the data column
  // from 0.
  grdColumns->SetColCount(7);
  const char* columnTitles[] = {"Field Name", "Data Type", "Default", "Not Null", "Primary Key", "Auto Increament"};
  for (int c = 0; c < 6; ++c) grdColumns->SetColumnTitle(c, columnTitles[c]);
  grdColumns->SetColumnKind(colType, TStringGrid::TColumnKind::PickList);
  for (int c : {colNotNull, colPrimaryKey, colAutoIncrement})
    grdColumns->SetColumnKind(c, TStringGrid::TColumnKind::CheckBox);
  grdColumns->SetColWidths(colName + 1, 140);
  grdColumns->SetColWidths(colType + 1, 115);
  grdColumns->SetColWidths(colDefault + 1, 70);
  // A flag column is as wide as its own title, read back from row 0, plus a margin of 24, so the
  // titles must be set before this.
  for (int c : {colNotNull, colPrimaryKey, colAutoIncrement})
    grdColumns->SetColWidths(c + 1, grdColumns->TextWidth(grdColumns->Cells(c + 1, 0)) + 24);
  grdIndexes = Named(new TStringGrid(nullptr), "grdIndexes");
  grdIndexes->SetColCount(4);
  grdIndexes->SetColumnTitle(idxName, "Index Name");
  grdIndexes->SetColumnTitle(idxColumns, "Columns");
  grdIndexes->SetColumnTitle(idxType, "Index Type");
  grdIndexes->SetColumnKind(idxType, TStringGrid::TColumnKind::PickList);
  grdIndexes->SetColumnPickList(idxType, {"UNIQUE", "NON_UNIQUE"});
  grdIndexes->SetColWidths(idxName + 1, 160);
  grdIndexes->SetColWidths(idxColumns + 1, 240);
  grdIndexes->SetColWidths(idxType + 1, 120);
  for (TStringGrid* g : {grdColumns, grdIndexes}) {
    g->SetEditing(true);
    g->setSelectionMode(QAbstractItemView::ContiguousSelection);
    g->horizontalHeader()->setSectionsMovable(false);
    g->horizontalHeader()->setStretchLastSection(true);
  }
  btnInsertColumn = RowButton(this, "+", "Insert Column", "btnInsertColumn");
  btnDeleteColumn = RowButton(this, "-", "Delete Column", "btnDeleteColumn");
  btnInsertIndex = RowButton(this, "+", "Insert Column", "btnInsertIndex");
  btnDeleteIndex = RowButton(this, "-", "Delete Column", "btnDeleteIndex");

  pcTable = Named(new QTabWidget(pnlDesign), "pcTable");
  tsColumns = Named(GridPage(pcTable, grdColumns, btnInsertColumn, btnDeleteColumn), "tsColumns");
  tsIndexes = Named(GridPage(pcTable, grdIndexes, btnInsertIndex, btnDeleteIndex), "tsIndexes");
  pcTable->addTab(tsColumns, "Columns");
  pcTable->addTab(tsIndexes, "Indexes");

  auto* names = new QHBoxLayout;
  names->addWidget(lblSchema);
  names->addWidget(cbbSchema);
  names->addSpacing(12);
  names->addWidget(lblTableName);
  names->addWidget(edtTableName, 1);
  names->addSpacing(12);
  names->addWidget(lblFieldTypeMode);
  names->addWidget(cbbFieldTypeMode);
  auto* design = new QVBoxLayout(pnlDesign);
  design->setContentsMargins(0, 0, 0, 0);
  design->addLayout(names);
  design->addWidget(pcTable, 1);

  pnlSql = Named(new QWidget(this), "pnlSql");
  synSql = Named(new TSqlEditor(pnlSql), "synSql");
  // The SQL view is output: Design() reads the grids and not this text, so an edit made here would
  // have no effect on the table.
  synSql->setReadOnly(true);
  auto* sql = new QVBoxLayout(pnlSql);
  sql->setContentsMargins(0, 0, 0, 0);
  sql->addWidget(synSql);
  pnlSql->hide();

  OKBtn = Named(new QPushButton("OK", this), "OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  // Push buttons in a dialog are auto-default, so Cancel would take the Enter key while it has the
  // focus. With that off, Enter stays with OK.
  CancelBtn->setAutoDefault(false);
  cbbChangeView = Named(new QComboBox(this), "cbbChangeView");
  cbbChangeView->addItems({"View Form", "View SQL"});
  cbbChangeView->setCurrentIndex(0);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cbbChangeView);
  bottom->addStretch(1);
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlDesign, 1);
  layout->addWidget(pnlSql, 1);
  layout->addLayout(bottom);

  // Tab order as the form reads: a grid before its buttons, the bottom row
  // from left to right.
  const std::pair<QWidget*, QWidget*> order[] = {
      {grdColumns, btnInsertColumn}, {btnInsertColumn, btnDeleteColumn}, {grdIndexes, btnInsertIndex},
      {btnInsertIndex, btnDeleteIndex}, {cbbChangeView, OKBtn}, {OKBtn, CancelBtn}};
  for (const auto& [first, second] : order) setTabOrder(first, second);

  // Made once and used again for each creation; SetTableCreator has to pass it the same creator as
  // the dialog.
  FExecuteForm = new TTableCreateExecuteForm(this);
  FExecuteForm->setObjectName("TableCreateExecuteForm");

  // Connected after cbbChangeView has its items: adding to an empty combo box moves its index from
  // -1 to 0, which would run the handler while the dialog is still being built.
  connect(OKBtn, &QPushButton::clicked, this, Guarded(this, &TCreateTableDlg::OKBtnClick));
  connect(CancelBtn, &QPushButton::clicked, this, Guarded(this, &TCreateTableDlg::CancelBtnClick));
  connect(cbbChangeView, &QComboBox::currentIndexChanged, this, Guarded(this, &TCreateTableDlg::cbbChangeViewChange));
  connect(cbbFieldTypeMode, &QComboBox::currentIndexChanged, this, Guarded(this, &TCreateTableDlg::ApplyFieldTypeMode));
  connect(btnInsertColumn, &QToolButton::clicked, this, Guarded(this, &TCreateTableDlg::btnInsertColumnClick));
  connect(btnDeleteColumn, &QToolButton::clicked, this, Guarded(this, &TCreateTableDlg::btnDeleteColumnClick));
  connect(btnInsertIndex, &QToolButton::clicked, this, Guarded(this, &TCreateTableDlg::btnInsertIndexClick));
  connect(btnDeleteIndex, &QToolButton::clicked, this, Guarded(this, &TCreateTableDlg::btnDeleteIndexClick));
  ShowPages();
}

TCreateTableDlg::~TCreateTableDlg() = default;

// The base and the execute window get the creator even when it is null; the widgets then keep the
// choices of the previous one.
void TCreateTableDlg::SetTableCreator(TTableCreator* creator) {
  TCreateTableDialogHook::SetTableCreator(creator);
  FExecuteForm->SetTableCreator(creator);
  if (!creator) return;
  QStringList types;
  for (const std::string& t : creator->GetDataTypes()) types << Q(t);
  grdColumns->SetColumnPickList(colType, types);
  grdColumns->SetColumnVisible(colAutoIncrement, creator->SupportsAutoIncrement());
  grdColumns->SetColumnVisible(colDefault, creator->SupportsDefault());
  grdColumns->SetColumnVisible(colNotNull, creator->SupportsNotNull());
  pcTable->setTabEnabled(pcTable->indexOf(tsIndexes), creator->SupportsIndexes());
  pcTable->setTabVisible(pcTable->indexOf(tsIndexes), creator->SupportsIndexes());
  // Emptying and refilling the box moves its index to -1 and then to 0, and ApplyFieldTypeMode
  // runs on such changes. It takes both values as "Auto Detect", so columns that are already
  // loaded get their recorded types back.
  cbbFieldTypeMode->clear();
  cbbFieldTypeMode->addItem("Auto Detect");
  for (const std::string& t : creator->GetDefaultTypeChoices()) cbbFieldTypeMode->addItem(Q(t));
  cbbFieldTypeMode->setCurrentIndex(0);
}

void TCreateTableDlg::SetDictionary(TDBDictionary* dictionary) {
  TCreateTableDialogHook::SetDictionary(dictionary);
  // The order of the tests matters: HasSchemas is asked when there is a dictionary with a
  // connection, and a null dictionary just hides the list.
  const bool schemas = dictionary && dictionary->Connection() && dictionary->HasSchemas();
  lblSchema->setVisible(schemas);
  cbbSchema->setVisible(schemas);
  cbbSchema->clear();
  if (!schemas) return;
  const std::unique_ptr<TStringList> names = dictionary->GetSchemas();
  for (const std::string& s : *names) cbbSchema->addItem(Q(s));
  // Replaces a schema set earlier, so a caller that wants another one than the default must call
  // SetSchema after SetDictionary.
  SetSchema(dictionary->GetDefaultSchema());
}

void TCreateTableDlg::SetSchema(const std::string& schema) {
  TCreateTableDialogHook::SetSchema(schema);
  // findText is case-sensitive and gives -1 for an unknown name, which leaves nothing selected and
  // the current text empty.
  cbbSchema->setCurrentIndex(cbbSchema->findText(Q(schema)));
}

void TCreateTableDlg::SetTableName(const std::string& name) {
  TCreateTableDialogHook::SetTableName(name);
  // Read back from the proposal instead of using the argument, because the base may have changed
  // the name on the way in.
  edtTableName->setText(Q(Proposal().TableName));
}

std::string TCreateTableDlg::GetTableName() const { return S(edtTableName->text()); }

std::string TCreateTableDlg::GetSchema() const {
  // Asks isHidden and not "not isVisible": before the dialog is on screen no child is visible, yet
  // the list already counts once SetDictionary has switched it on.
  return cbbSchema->isHidden() ? TCreateTableDialogHook::GetSchema() : S(cbbSchema->currentText());
}

void TCreateTableDlg::ClearGrids() {
  grdColumns->SetRowCount(1);
  grdIndexes->SetRowCount(1);
}

// Ends on the Columns page, whichever page was open before.
void TCreateTableDlg::ShowPages() {
  pcTable->setCurrentWidget(tsIndexes);
  pcTable->setCurrentWidget(tsColumns);
}

// Types, defaults and flags are looked up by field name and not by position, so the names must be
// unique; two equal names would show the same values. Two fields give a row count of 3: the title
// row, then the fields in rows 1 and 2.
void TCreateTableDlg::LoadGridFromProposal(bool withFlags) {
  const TTableInfo& p = Proposal();
  FTypeByColumn.Clear();
  grdColumns->SetRowCount(p.FieldNames.Count() + 1);
  for (int i = 0; i < p.FieldNames.Count(); ++i) {
    const std::string& name = p.FieldNames[i];
    const std::string type = p.FieldTypes.Values(name);
    // Kept as "name=type" so that ApplyFieldTypeMode can find the loaded type again after another
    // mode has overwritten the cell.
    FTypeByColumn.Add(name + "=" + type);
    const int r = i + 1;
    grdColumns->SetCells(colName + 1, r, Q(name));
    grdColumns->SetCells(colType + 1, r, Q(type));
    grdColumns->SetCells(colDefault + 1, r, withFlags ? Q(p.DefaultValues.Values(name)) : QString());
    grdColumns->SetCells(colNotNull + 1, r, withFlags ? FlagCell(p.NotNull.Values(name)) : "0");
    grdColumns->SetCells(colPrimaryKey + 1, r, withFlags ? FlagCell(p.PrimaryKeys.Values(name)) : "0");
    grdColumns->SetCells(colAutoIncrement + 1, r, withFlags ? FlagCell(p.AutoIncrement.Values(name)) : "0");
  }
}

// The base must run before the grid is filled, since it prepares the proposal that
// LoadGridFromProposal reads.
void TCreateTableDlg::LoadColumns() {
  ClearGrids();
  TCreateTableDialogHook::LoadColumns();
  LoadGridFromProposal(false);
  // If another mode was chosen, this runs ApplyFieldTypeMode. FTypeByColumn already holds the new
  // types by now, so the cells are rewritten with the values just loaded.
  cbbFieldTypeMode->setCurrentIndex(0);
  ShowPages();
}

void TCreateTableDlg::LoadTableStruct(const TTableInfo& info) {
  TCreateTableDialogHook::LoadTableStruct(info);
  SetSchema(info.Schema);
  edtTableName->setText(Q(Proposal().TableName));
  ClearGrids();
  const TTableInfo& p = Proposal();
  // A definition without fields leaves both grids at their title row, and its indexes are not
  // shown either.
  if (p.FieldNames.Count() > 0) {
    LoadGridFromProposal(true);
    grdIndexes->SetRowCount(p.Indexes.Count() + 1);
    for (int i = 0; i < p.Indexes.Count(); ++i) {
      // An entry of Indexes reads "name=columns": its name part fills the first cell, its value
      // the second, and the kind is looked up in IndexKinds by that name.
      const std::string index = p.Indexes.Names(i);
      grdIndexes->SetCells(idxName + 1, i + 1, Q(index));
      grdIndexes->SetCells(idxColumns + 1, i + 1, Q(p.Indexes.ValueFromIndex(i)));
      grdIndexes->SetCells(idxType + 1, i + 1, Q(p.IndexKinds.Values(index)));
    }
  } else {
    // LoadGridFromProposal, which clears this list, did not run here. Types left from an earlier
    // table would otherwise come back under "Auto Detect" for a row of the same name.
    FTypeByColumn.Clear();
  }
  cbbFieldTypeMode->setCurrentIndex(0);
  ShowPages();
}

// The result of exec is ignored because OK also accepts in read-only mode, where no table is made.
// FCreated is cleared first so that an earlier success does not count for this run.
bool TCreateTableDlg::ShowModal() {
  FCreated = false;
  exec();
  return FCreated;
}

// One way: nothing in this class sets FReadOnly back. The view choice stays enabled, so the SQL of
// the shown structure can still be read, provided a creator is set.
void TCreateTableDlg::SetReadOnly() {
  FReadOnly = true;
  cbbSchema->setEnabled(false);
  edtTableName->setEnabled(false);
  cbbFieldTypeMode->setEnabled(false);
  // The casts give the list a single element type; the compiler cannot deduce one from a mix of
  // tool button and push button pointers.
  for (QWidget* w : {static_cast<QWidget*>(btnInsertColumn), static_cast<QWidget*>(btnDeleteColumn),
                     static_cast<QWidget*>(btnInsertIndex), static_cast<QWidget*>(btnDeleteIndex),
                     static_cast<QWidget*>(CancelBtn)})
    w->hide();
  for (TStringGrid* g : {grdColumns, grdIndexes}) {
    g->SetEditing(false);
    for (int c = 0; c < g->ColumnListCount(); ++c) g->SetColumnReadOnly(c, true);
  }
}

void TCreateTableDlg::ResetView() {
  cbbChangeView->setCurrentIndex(0);
  // Setting the index sends no signal when it is already 0, so the panels are brought in line by a
  // direct call. Coming from the SQL view the handler runs twice, with the same outcome.
  cbbChangeViewChange();
}

// A plain copy of the widgets, unfinished rows included; judging them is left to Check. Grid row 1
// becomes entry 0 of its list.
TTableDesign TCreateTableDlg::Design() const {
  TTableDesign d;
  d.Schema = S(cbbSchema->currentText());
  d.TableName = S(edtTableName->text());
  for (int r = 1; r < grdColumns->RowCount(); ++r) {
    auto cell = [&](int c) { return S(grdColumns->Cells(c + 1, r)); };
    // The values are passed by position, so their order here must follow the column entry of
    // TTableDesign.
    d.Columns.push_back({cell(colName), cell(colType), cell(colDefault), cell(colNotNull), cell(colPrimaryKey),
                         cell(colAutoIncrement)});
  }
  for (int r = 1; r < grdIndexes->RowCount(); ++r) {
    auto cell = [&](int c) { return S(grdIndexes->Cells(c + 1, r)); };
    d.Indexes.push_back({cell(idxName), cell(idxColumns), cell(idxType)});
  }
  return d;
}

void TCreateTableDlg::ShowFault(const TTableDesign::TFault& fault) {
  TInteraction::Current().ShowMessage(Q(fault.Message));
  // The field or cell concerned is in the design view.
  if (cbbChangeView->currentIndex() != 0) ResetView();
  if (fault.Place == TTableDesign::TPlace::TableName) {
    edtTableName->setFocus();
    edtTableName->selectAll();
    return;
  }
  const bool columns = fault.Place == TTableDesign::TPlace::Columns;
  TStringGrid* grid = columns ? grdColumns : grdIndexes;
  pcTable->setCurrentWidget(columns ? tsColumns : tsIndexes);
  grid->setFocus();
  // A fault counts rows as Cells does, with the title as row 0, while setCurrentCell takes the
  // table index without it: a fault in row 3 selects table row 2. With row 0 or less the fault
  // names no cell, and the page and focus change is all that happens.
  if (fault.Row > 0) grid->setCurrentCell(fault.Row - 1, fault.Column);
}

// A missing creator is an error of the calling code and throws; a faulty design is the user's to
// mend and gives false after a message. The creator goes into the check because the rules depend
// on it.
bool TCreateTableDlg::ValidateInput() {
  if (!Creator()) throw Exception("The create-table dialog has no table creator.");
  const TTableDesign::TFault fault = Design().Check(*Creator());
  if (!fault.Failed()) return true;
  ShowFault(fault);
  return false;
}

void TCreateTableDlg::RefreshSqlView() {
  if (!Creator()) throw Exception("The create-table dialog has no table creator.");
  // A local definition, so that looking at the SQL leaves the proposal as it was. The design is
  // not checked first; the creator builds from whatever the grids hold.
  TTableInfo info;
  Design().FillTableInfo(info);
  Creator()->SetTableInfo(&info);
  Creator()->Build();
  synSql->SetText(Q(Creator()->GetSql()));
  // The definition ends with this method, so the creator must not keep its address.
  Creator()->SetTableInfo(nullptr);
}

// Call ValidateInput first: it throws when there is no creator, which this method uses without a
// test. Unlike the SQL view, it fills the proposal itself, so the creator's pointer stays valid
// after the return.
TTableCreateStatus TCreateTableDlg::ExecuteCreate() {
  TTableInfo& info = Proposal();
  Design().FillTableInfo(info);
  Creator()->SetTableInfo(&info);
  FExecuteForm->ShowSql();
  // Read after ShowSql has returned, as the window's outcome decides the message. A status other
  // than Created or Failed passes without one.
  const TTableCreateStatus status = FExecuteForm->Status();
  const std::string table = Trim(S(edtTableName->text()));
  if (status == TTableCreateStatus::Created)
    TInteraction::Current().ShowMessage(Q("Table " + table + " created."));
  else if (status == TTableCreateStatus::Failed)
    TInteraction::Current().ShowMessage(Q("Table " + table + " create failed."));
  return status;
}

// After a fault, a failure or a creation that was not carried out, the dialog stays open with its
// grids untouched, so the user can correct the design and press OK again.
void TCreateTableDlg::OKBtnClick() {
  if (FReadOnly) {
    accept();
    return;
  }
  FCreated = false;
  if (!ValidateInput()) return;
  if (ExecuteCreate() == TTableCreateStatus::Created) {
    FCreated = true;
    accept();
  }
}

void TCreateTableDlg::CancelBtnClick() {
  FCreated = false;
  reject();
}

void TCreateTableDlg::cbbChangeViewChange() {
  const bool sql = cbbChangeView->currentIndex() == 1;
  pnlDesign->setVisible(!sql);
  pnlSql->setVisible(sql);
  // Built anew at each change to the SQL view, so it shows the latest edits of the grids; the way
  // back needs no work because the grids were merely hidden.
  if (sql) RefreshSqlView();
}

void TCreateTableDlg::ApplyFieldTypeMode() {
  // An index of -1, as an emptied box has, counts as "Auto Detect" too; its text would be empty
  // and would wipe the types.
  const bool autoDetect = cbbFieldTypeMode->currentIndex() <= 0;
  const QString mode = cbbFieldTypeMode->currentText();
  for (int r = 1; r < grdColumns->RowCount(); ++r) {
    // The name is the one in the cell now, not the loaded one. With "ID=INTEGER" recorded, a row
    // ID goes back to INTEGER under "Auto Detect", but once renamed it no longer finds that type.
    const std::string name = S(grdColumns->Cells(colName + 1, r));
    grdColumns->SetCells(colType + 1, r, autoDetect ? Q(FTypeByColumn.Values(name)) : mode);
  }
}

void TCreateTableDlg::InsertRow(TStringGrid* grid) {
  const int rows = grid->RowCount() - 1;
  int current = grid->Row();
  if (current > rows) current = rows;
  // Row() counts the title row and insertRow does not, so the current row's number is already the
  // index just below it: with 3 rows and row 2 current, the new row goes in at index 2 and becomes
  // grid row 3. In an empty grid it goes in at 0 and becomes row 1.
  const int at = rows == 0 ? 0 : current;  // table index below the current data row
  grid->insertRow(at);
  // The flag cells start as empty text too, unlike loaded rows, which hold "0" or "1".
  for (int c = 0; c < grid->ColumnListCount(); ++c) grid->SetCells(c + grid->FixedCols(), at + 1, "");
  grid->SetRow(at + 1);
}

void TCreateTableDlg::DeleteRow(TStringGrid* grid, const char* noRowMessage) {
  const int rows = grid->RowCount() - 1;
  // An empty grid is passed over in silence; the message is for a grid that has rows but no
  // current one.
  if (rows <= 0) return;
  int current = grid->Row();
  if (current > rows) current = rows;
  if (current < 1) {
    TInteraction::Current().ShowMessage(noRowMessage);
    return;
  }
  // Table index again, so grid row 2 is removed as 1. The recorded type in FTypeByColumn stays,
  // and a column added later under the same name gets it back through "Auto Detect".
  grid->removeRow(current - 1);
}
