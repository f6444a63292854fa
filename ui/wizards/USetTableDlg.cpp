/*
 * Lets the user pick the target table, load type, output and column map, and writes them to the
 * session. The constructor fills the lists from the dictionary; LoadFromSession then restores a
 * saved session or preselects a table named like the source. Choosing a table reads its fields and
 * matches the source columns to them, and Next passes only through CheckInput. FTableFields and
 * FTableFieldsLower run in parallel, so an index found in one is used in the other. Grid row r
 * stands for source column r - 1, and cell columns are the column constants plus 1.
 */
#include "USetTableDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "UAppSlots.h"
#include "UCatalogEvents.h"
#include "UConvertSession.h"
#include "UDBDictionary.h"
#include "UDBGlobalStore.h"
#include "UDBObjectFactory.h"
#include "UDestSetOptions.h"
#include "UDestTableCreator.h"
#include "UFileNameEdit.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULoadType.h"
#include "ULogFileUtils.h"
#include "UMapGridUtils.h"
#include "UNamed.h"
#include "USourceOptions.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UTableCreator.h"
#include "USysUtils.h"
#include "UTableDestOptions.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// These texts are the radio captions and also the values stored in the session. Changing the SQL
// one would make older sessions that hold it come back as "Database Table".
const char* const kDatabaseTable = "Database Table";
const char* const kSqlFile = "SQL File";

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
  auto* button = Named(new QToolButton(parent), name);
  button->setToolTip(hint);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setAutoRaise(true);
  return button;
}
}  // namespace

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SetTableDlg");
  QWidget* work = BuildPageFrame();
  auto* layout = new QVBoxLayout(work);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* top = Named(new QWidget(work), "pnlTarget");
  auto* grid = new QGridLayout(top);
  grid->setContentsMargins(0, 0, 0, 0);
  lblDestSchema = Named(new QLabel("Schema", top), "lblDestSchema");
  cbbDestSchema = Named(new QComboBox(top), "cbbDestSchema");
  lbl3 = Named(new QLabel("Table", top), "lbl3");
  cbbDestTable = Named(new QComboBox(top), "cbbDestTable");
  cbbDestTable->setMinimumWidth(200);
  btnNewTable = SpeedButton(top, "btnNewTable", "Create New Table", QStyle::SP_FileDialogNewFolder);
  btnRefreshTables = SpeedButton(top, "btnRefreshTables", "Refresh Tables", QStyle::SP_BrowserReload);
  lbl1 = Named(new QLabel("Load Type", top), "lbl1");
  cbbLoadType = Named(new QComboBox(top), "cbbLoadType");
  // The list holds only texts. LoadTypeOf turns the chosen one back into a type, so the items have
  // to come from LoadTypeText.
  for (TLoadType t : {TLoadType::Append, TLoadType::Replace, TLoadType::Update, TLoadType::Upsert})
    cbbLoadType->addItem(Q(LoadTypeText(t)));
  cbbLoadType->setCurrentIndex(0);
  lblUpdateKey = Named(new QLabel("Update Key", top), "lblUpdateKey");
  cbbUpdateKey = Named(new QComboBox(top), "cbbUpdateKey");
  cbbUpdateKey->setMinimumWidth(140);
  // The first load type is Append, which needs no key. The change signal is not connected yet, so
  // the key controls are hidden by hand.
  lblUpdateKey->setVisible(false);
  cbbUpdateKey->setVisible(false);

  Label1 = Named(new QLabel("Save To", top), "Label1");
  rgSaveTo = Named(new QWidget(top), "rgSaveTo");
  auto* radios = new QHBoxLayout(rgSaveTo);
  radios->setContentsMargins(0, 0, 0, 0);
  rbDatabaseTable = Named(new QRadioButton(kDatabaseTable, rgSaveTo), "rbDatabaseTable");
  rbSqlFile = Named(new QRadioButton(kSqlFile, rgSaveTo), "rbSqlFile");
  auto* group = new QButtonGroup(rgSaveTo);
  group->addButton(rbDatabaseTable, 0);
  group->addButton(rbSqlFile, 1);
  radios->addWidget(rbDatabaseTable);
  radios->addWidget(rbSqlFile);
  radios->addStretch(1);
  rbDatabaseTable->setChecked(true);

  lblSqlFile = Named(new QLabel("SQL File", top), "lblSqlFile");
  edtSqlFile = Named(new TFileNameEdit(top), "edtSqlFile");
  edtSqlFile->DialogKind = TFileNameEdit::TDialogKind::Save;
  edtSqlFile->Filter = "SQL files (*.sql)|*.sql";
  edtSqlFile->DefaultExt = "sql";
  lblEncoding = Named(new QLabel("Encoding", top), "lblEncoding");
  cbbEncoding = Named(new QComboBox(top), "cbbEncoding");
  // The chosen text itself is stored and later searched for in this list, so renaming an entry
  // makes saved sessions miss it.
  cbbEncoding->addItems({"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode"});
  cbbEncoding->setCurrentIndex(0);

  grid->addWidget(lblDestSchema, 0, 0);
  grid->addWidget(cbbDestSchema, 0, 1);
  grid->addWidget(lbl3, 0, 2);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(btnNewTable);
  tableRow->addWidget(btnRefreshTables);
  grid->addLayout(tableRow, 0, 3);
  grid->addWidget(lbl1, 1, 0);
  grid->addWidget(cbbLoadType, 1, 1);
  grid->addWidget(lblUpdateKey, 1, 2);
  grid->addWidget(cbbUpdateKey, 1, 3);
  grid->addWidget(Label1, 2, 0);
  grid->addWidget(rgSaveTo, 2, 1, 1, 3);
  grid->addWidget(lblSqlFile, 3, 0);
  grid->addWidget(edtSqlFile, 3, 1, 1, 3);
  grid->addWidget(lblEncoding, 4, 0);
  grid->addWidget(cbbEncoding, 4, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 2);
  layout->addWidget(top);

  lbl4 = Named(new QLabel("Columns Map", work), "lbl4");
  layout->addWidget(lbl4);
  grdFieldMap = Named(new TStringGrid(work), "grdFieldMap");
  grdFieldMap->SetColCount(6);
  grdFieldMap->SetRowCount(2);
  const struct {
    const char* Title;
    int Width;
  } columns[] = {{"Include", 60}, {"Source Column", 120}, {"Table Field", 100}, {"Date Format", 160}, {"NULLIF", 80}};
  // Titles, kinds and pick lists count from the first titled column, while widths and cells also
  // count the leading column. "Source Column" is therefore 1 for its title but 2 for its width.
  for (int c = 0; c < 5; ++c) {
    grdFieldMap->SetColumnTitle(c, columns[c].Title);
    grdFieldMap->SetColWidths(c + 1, columns[c].Width);
  }
  grdFieldMap->SetColumnKind(colInclude, TStringGrid::TColumnKind::CheckBox);
  // The source name is fixed because a row is tied to its source column by position, and
  // SaveToSession stores the shown name together with that position.
  grdFieldMap->SetColumnReadOnly(colSource, true);
  grdFieldMap->SetColumnKind(colTableField, TStringGrid::TColumnKind::PickList);
  grdFieldMap->SetColumnKind(colDateFormat, TStringGrid::TColumnKind::PickList);
  grdFieldMap->SetEditing(true);
  grdFieldMap->setMinimumHeight(150);
  layout->addWidget(grdFieldMap, 1);
  lblUnfilledFields = Named(new QLabel(work), "lblUnfilledFields");
  lblUnfilledFields->setWordWrap(true);
  lblUnfilledFields->setStyleSheet("color: #a00000;");
  lblUnfilledFields->setVisible(false);
  layout->addWidget(lblUnfilledFields);

  auto* selectRow = new QHBoxLayout;
  btnSelectAll = Named(new QPushButton("Select All", work), "btnSelectAll");
  btnSelectNone = Named(new QPushButton("Select None", work), "btnSelectNone");
  btnSelectAll->setAutoDefault(false);
  btnSelectNone->setAutoDefault(false);
  selectRow->addWidget(btnSelectAll);
  selectRow->addWidget(btnSelectNone);
  selectRow->addStretch(1);
  layout->addLayout(selectRow);

  connect(btnSelectAll, &QPushButton::clicked, this, Guarded([this] { btnSelectAllClick(); }));
  connect(btnSelectNone, &QPushButton::clicked, this, Guarded([this] { btnSelectNoneClick(); }));
  connect(grdFieldMap, &TStringGrid::CellChanged, this, Guarded([this](int, int) { ShowUnfilledFields(); }));
  connect(btnNewTable, &QToolButton::clicked, this, Guarded([this] { btnNewTableClick(); }));
  connect(btnRefreshTables, &QToolButton::clicked, this, Guarded([this] { btnRefreshTablesClick(); }));
  connect(group, &QButtonGroup::idClicked, this, Guarded([this](int) { rgSaveToClick(); }));
  connect(cbbLoadType, &QComboBox::currentIndexChanged, this, Guarded([this](int) { cbbLoadTypeChange(); }));
  // The activated signal comes only from a choice by the user. Code can thus fill the table and
  // schema lists and set their index without starting a reload; it calls LoadColumns itself where
  // one is wanted.
  connect(cbbDestTable, &QComboBox::activated, this, Guarded([this](int) { cbbDestTableChange(); }));
  connect(cbbDestSchema, &QComboBox::activated, this, Guarded([this](int) { cbbDestSchemaChange(); }));

  // Fills the lists once all controls exist. The call after it sets the enabled state by hand,
  // because checking a radio button from code does not emit idClicked.
  FormCreate();
  rgSaveToClick();
  setMinimumSize(720, 540);
}

TSetTableDlg::~TSetTableDlg() = default;

void TSetTableDlg::FormCreate() {
  // Without a destination factory the dictionary stays null; the page still opens, with the schema
  // controls hidden and no tables listed.
  if (TDBObjectFactory* dest = AppSlots().DestDBObjectFactory) FDictionary = dest->GetDictionary();
  edtSqlFile->InitialDir = Q(GetDocumentsDir());
  if (FDictionary && FDictionary->HasSchemas()) {
    FillSchemas();
  } else {
    // The hidden state is also what btnNewTableClick later reads to know that the target has no
    // schemas.
    lblDestSchema->setVisible(false);
    cbbDestSchema->setVisible(false);
    FillTables();
  }
}

void TSetTableDlg::FillSchemas() {
  cbbDestSchema->clear();
  if (!FDictionary) return;
  const std::unique_ptr<TStringList> schemas = FDictionary->GetSchemas();
  for (const std::string& schema : *schemas) cbbDestSchema->addItem(Q(schema));
  const QString name = Q(FDictionary->GetDefaultSchema());
  // A default schema missing from the list gives index -1, and the first schema is taken instead.
  // When the dictionary names no default, nothing is selected and the tables are asked for with an
  // empty schema name.
  cbbDestSchema->setCurrentIndex(cbbDestSchema->findText(name));
  if (!name.isEmpty() && cbbDestSchema->currentIndex() < 0 && cbbDestSchema->count() > 0)
    cbbDestSchema->setCurrentIndex(0);
  FillTables();
}

void TSetTableDlg::FillTables() {
  cbbDestTable->clear();
  if (!FDictionary) return;
  // Where schemas are not in use the list is empty, and so is the name passed here.
  const std::unique_ptr<TStringList> tables = FDictionary->GetTables(S(cbbDestSchema->currentText()));
  for (const std::string& table : *tables) cbbDestTable->addItem(Q(table));
  // Adding the first item to an empty combo box selects it. This takes that back, so that no table
  // becomes the target without a choice and CheckInput can refuse an empty one.
  cbbDestTable->setCurrentIndex(-1);
}

int TSetTableDlg::FindTable(const QString& name) const {
  return cbbDestTable->findText(name, Qt::MatchFixedString);  // letter case ignored
}

// Selects a text with letter case counting, unlike FindTable. An empty text is not added to the
// list; when the list has no such entry the selection is cleared.
void TSetTableDlg::ShowText(QComboBox* list, const QString& text) {
  int i = list->findText(text, Qt::MatchExactly);
  if (i < 0 && !text.isEmpty()) {
    // A name the list does not hold (a table dropped since, a key of
    // another table): shown as stored, so that nothing changes unseen.
    list->addItem(text);
    i = list->count() - 1;
  }
  list->setCurrentIndex(i);
}

// Brings a source column name closer to what a table field can be called: separators become
// underscores and brackets vanish. "price(usd)/kg" gives "priceusd_kg". Spaces stay, since
// MatchTableField tries the name both with and without them.
std::string TSetTableDlg::NormaliseColumnName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '.':
      case ':':
      case '\\':
      case '/':
        out += '_';
        break;
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Tries three names in order: the one a newly created table would use, the normalised source name,
// and that name with underscores for spaces. "Unit Price" is looked up as "unit price" and then as
// "unit_price". The list must already be in lower case; the result is an index into it, or -1 when
// nothing matches.
int TSetTableDlg::MatchTableField(const std::string& sourceName, const TStringList& fieldsLower,
                                  const std::string& newTableName) {
  int i = newTableName.empty() ? -1 : fieldsLower.IndexOf(LowerCase(newTableName));
  if (i >= 0) return i;
  const std::string normal = NormaliseColumnName(sourceName);
  i = fieldsLower.IndexOf(LowerCase(normal));
  if (i < 0) i = fieldsLower.IndexOf(LowerCase(StringReplace(normal, " ", "_", true)));
  return i;
}

// Asks the table creator of the destination's type how it would name these columns, so that a
// table created from this source is matched even where the creator changed a name. With no factory
// or no creator the list is empty, and matching relies on the source names alone.
TStringList TSetTableDlg::NewTableFieldNames(const TStringList& sourceNames) {
  const TDBObjectFactory* dest = AppSlots().DestDBObjectFactory;
  if (!dest) return {};
  const std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(dest->GetDBTypeName());
  return creator ? creator->MakeFieldNames(sourceNames) : TStringList();
}

void TSetTableDlg::LoadFromSession() {
  SourceOptions = &Session->SourceSet().CurrentSource();
  // The rest of the page works through this pointer without checking it again, so a destination of
  // another kind is refused here.
  DestOptions = dynamic_cast<TTableDestOptions*>(&Session->DestSet().CurrentDest());
  if (!DestOptions) throw Exception("The set-target page needs a table destination.");
  if (SessionLoaded) {
    const TDestTableOptions& table = DestOptions->TableOptions();
    const QString schemaBefore = cbbDestSchema->currentText();
    ShowText(cbbDestSchema, Q(DestOptions->GetSchema()));
    // The table list is the stored schema's.
    if (cbbDestSchema->currentText() != schemaBefore) FillTables();
    ShowText(cbbDestTable, Q(table.DestTable));
    const int load = cbbLoadType->findText(Q(table.LoadType), Qt::MatchFixedString);
    // A stored load type the list does not know falls back to the first entry, Append. Letter case
    // in the stored text does not matter.
    cbbLoadType->setCurrentIndex(load >= 0 ? load : 0);
    // Called directly because an index that did not change emits no signal, and the key controls
    // would keep their old visibility.
    cbbLoadTypeChange();
    (table.SaveTo == kSqlFile ? rbSqlFile : rbDatabaseTable)->setChecked(true);
    // Checking the button from code emits no idClicked, so the file controls are switched here.
    rgSaveToClick();
    edtSqlFile->SetFileName(Q(table.SaveToSqlFile));
    const int encoding = cbbEncoding->findText(Q(table.SqlToSqlEncoding));
    // A stored encoding the list does not hold leaves the present choice as it is.
    if (encoding >= 0) cbbEncoding->setCurrentIndex(encoding);
    // False keeps the stored destination items, which the grid is filled from below. This call
    // also empties and refills the key list, so the stored key can only be shown after it.
    LoadTableColumns(false);
    ShowText(cbbUpdateKey, Q(table.UpdateKey));
    FillFieldMapGrid(grdFieldMap, *Session, colInclude, colSource, colTableField, colDateFormat, -1);
    // The null markers are the destination's, per included row in order.
    for (int r = 1; r < grdFieldMap->RowCount(); ++r) {
      // Destination items exist only for included columns, so the row number has to be translated.
      // With rows 1 and 3 included, row 3 is source column 2 at position 1 and takes the null
      // marker of the second item.
      if (!SourceOptions->IsColumnSelected(r - 1)) continue;
      const int k = SourceOptions->IndexOfColumn(r - 1);
      if (k >= 0 && k < DestOptions->GetDestFieldCount())
        grdFieldMap->SetCells(colNullIf + 1, r, Q(DestOptions->GetNullIf(k)));
    }
    ShowUnfilledFields();
    return;
  }
  PreselectTable();
}

// Looks for a table named like the source item, first as it is and then with underscores for
// spaces; letter case is ignored, so "Order Items" finds "order_items". When there is none, the
// map is still built so that the source columns show. With no fields loaded, each row comes out
// excluded.
void TSetTableDlg::PreselectTable() {
  const std::string item = SourceOptions->ItemName;
  int i = FindTable(Q(item));
  if (i < 0) i = FindTable(Q(StringReplace(item, " ", "_", true)));
  if (i >= 0) {
    cbbDestTable->setCurrentIndex(i);
    LoadColumns();
  } else {
    BuildFieldMap();
  }
}

void TSetTableDlg::cbbDestSchemaChange() {
  FillTables();
  // The user can reach the schema list before a session is loaded; then there are no options to
  // reset and only the table list changes.
  if (!DestOptions) return;
  // Nothing of the previous schema's table stays: no fields, no keys.
  CurrentSchema = S(cbbDestSchema->currentText());
  CurrentTable.clear();
  DestOptions->SchemaOptions().DestSchema = CurrentSchema;
  DestOptions->TableOptions().Schema = CurrentSchema;
  DestOptions->TableOptions().DestTable.clear();
  DestOptions->ClearDestItems();
  FTableFields.Clear();
  FTableFieldsLower.Clear();
  cbbUpdateKey->clear();
  cbbUpdateKey->setCurrentIndex(-1);
  // Without this the "Table Field" cells would go on offering the previous table's fields until
  // another table is chosen.
  grdFieldMap->SetColumnPickList(colTableField, QStringList());
  PreselectTable();
}

void TSetTableDlg::LoadColumns() { LoadTableColumns(true); }

// Makes the table chosen in the lists the current one and reads its fields and keys. True is for a
// newly chosen table: the old destination items are dropped and the map is matched afresh. False
// is for a saved session, whose items must survive and whose map the caller fills. LoadFromSession
// must have set DestOptions.
void TSetTableDlg::LoadTableColumns(bool clearItems) {
  CurrentSchema = S(cbbDestSchema->currentText());
  CurrentTable = S(cbbDestTable->currentText());
  DestOptions->SchemaOptions().DestSchema = CurrentSchema;
  DestOptions->TableOptions().Schema = CurrentSchema;
  DestOptions->TableOptions().DestTable = CurrentTable;
  // The field list of an earlier table would not fit this one.
  if (clearItems) DestOptions->ClearDestItems();
  // Runs after schema and table are written to the options, so that the fields read next belong to
  // the table chosen now.
  DestOptions->Refresh();
  FTableFields = DestOptions->GetDestFieldNames();
  FTableFieldsLower.Clear();
  // Same order and count as FTableFields. MatchTableField searches this list, and BuildFieldMap
  // uses the index to take the name in its real spelling.
  for (const std::string& name : FTableFields) FTableFieldsLower.Add(LowerCase(name));

  cbbUpdateKey->clear();
  cbbUpdateKey->setCurrentText(QString());
  if (FDictionary && !Trim(CurrentTable).empty()) {
    // The columns of unique keys come first as the likely choices, then the remaining fields, each
    // only if not yet listed. A key column "id" with fields "id" and "name" gives "id", "name".
    const std::unique_ptr<TStringList> keys = FDictionary->GetUniqueKeyColumns(CurrentSchema, CurrentTable);
    for (const std::string& key : *keys) cbbUpdateKey->addItem(Q(key));
    for (const std::string& field : FTableFields)
      if (cbbUpdateKey->findText(Q(field), Qt::MatchExactly) < 0) cbbUpdateKey->addItem(Q(field));
  }
  // Undoes the selection that adding the first item caused. The key must be chosen by the user,
  // and CheckInput asks for it when the load type needs one.
  cbbUpdateKey->setCurrentIndex(-1);

  QStringList pick;
  for (const std::string& field : FTableFields) pick << Q(field);
  grdFieldMap->SetColumnPickList(colTableField, pick);
  if (clearItems) BuildFieldMap();
}

// Writes one row per source column and matches each to a field of the loaded table. Whatever the
// user had set in the grid is overwritten, so this runs for a new choice of table and not when a
// saved map is restored.
void TSetTableDlg::BuildFieldMap() {
  SetGridPickList(grdFieldMap, *DestOptions, colDateFormat);
  const TStringList& names = SourceOptions->ColumnNames;
  grdFieldMap->SetRowCount(names.Count() + 1);
  TDateFormatMatcher* matcher = DestOptions->DateFormatMatcher();
  // The names a new table would get, in the order of the source columns. An index past the end of
  // this list passes an empty name, which makes the matcher skip that attempt.
  const TStringList made = NewTableFieldNames(names);
  for (int d = 0; d < names.Count(); ++d) {
    const int row = d + 1;
    grdFieldMap->SetCells(colSource + 1, row, Q(names[d]));
    grdFieldMap->SetCells(colNullIf + 1, row, QString());
    const int match = MatchTableField(names[d], FTableFieldsLower, d < made.Count() ? made[d] : std::string());
    if (match >= 0) {
      const std::string& field = FTableFields[match];
      grdFieldMap->SetCells(colInclude + 1, row, "1");
      grdFieldMap->SetCells(colTableField + 1, row, Q(field));
      // The format is looked for with the field's name and the sample values of source column d.
      // Without a matcher the cell is left empty.
      const std::string format = matcher ? matcher->MatchColumnFormat(field, d, SourceOptions->SampleRows) : "";
      grdFieldMap->SetCells(colDateFormat + 1, row, Q(format));
    } else {
      // An unmatched column starts excluded. Its field and format cells are emptied as well,
      // because they may still hold values from the table chosen before.
      grdFieldMap->SetCells(colInclude + 1, row, "0");
      grdFieldMap->SetCells(colTableField + 1, row, QString());
      grdFieldMap->SetCells(colDateFormat + 1, row, QString());
    }
  }
  ShowUnfilledFields();
}

// Compares the whole field list with the grid as it stands now. It has to run after each change of
// the map or of the fields, and the message disappears when nothing is left unfilled.
void TSetTableDlg::ShowUnfilledFields() {
  QStringList fields;
  for (const std::string& field : FTableFields) fields << Q(field);
  const QStringList unfilled = UnfilledFields(grdFieldMap, colInclude, colTableField, fields);
  lblUnfilledFields->setText(unfilled.isEmpty() ? QString()
                                                : "No column fills the table field(s) " + unfilled.join(", ") +
                                                      ": they get NULL or their default.");
  lblUnfilledFields->setVisible(!unfilled.isEmpty());
}

void TSetTableDlg::btnSelectAllClick() {
  CheckAllGridRows(grdFieldMap, colInclude);
  ShowUnfilledFields();
}

void TSetTableDlg::btnSelectNoneClick() {
  UncheckAllGridRows(grdFieldMap, colInclude);
  ShowUnfilledFields();
}

QString TSetTableDlg::SaveToText() const { return rbSqlFile->isChecked() ? kSqlFile : kDatabaseTable; }

// Disabling keeps the contents: the file name and encoding survive a change to the database and
// back, and SaveToSession stores them in either case.
void TSetTableDlg::rgSaveToClick() {
  const bool sql = rbSqlFile->isChecked();
  lblSqlFile->setEnabled(sql);
  edtSqlFile->setEnabled(sql);
  lblEncoding->setEnabled(sql);
  cbbEncoding->setEnabled(sql);
}

void TSetTableDlg::cbbLoadTypeChange() {
  const std::optional<TLoadType> type = LoadTypeOf(S(cbbLoadType->currentText()));
  // A text that is no known load type gives an empty optional, which equals neither value, so the
  // key is hidden. Hiding does not clear the key; SaveToSession still writes what the list shows.
  const bool key = type == TLoadType::Update || type == TLoadType::Upsert;
  lblUpdateKey->setVisible(key);
  cbbUpdateKey->setVisible(key);
}

void TSetTableDlg::cbbDestTableChange() { LoadColumns(); }

void TSetTableDlg::btnRefreshTablesClick() {
  // Remembered before the refill, which clears the selection. A table that is still there is
  // selected again and its map built anew, so edits in the grid are lost. One that has gone leaves
  // no table selected, and CheckInput then refuses Next.
  const QString table = cbbDestTable->currentText();
  FillTables();
  const int i = cbbDestTable->findText(table, Qt::MatchExactly);
  if (i >= 0) {
    cbbDestTable->setCurrentIndex(i);
    LoadColumns();
  }
}

void TSetTableDlg::btnNewTableClick() {
  TDBObjectFactory* dest = AppSlots().DestDBObjectFactory;
  if (!dest) throw Exception("No destination database.");
  SourceOptions = &Session->SourceSet().CurrentSource();
  TDestTableCreator creator(*dest);
  creator.TargetSchema = S(cbbDestSchema->currentText());
  creator.SetSource(SourceOptions);
  // When the dialog reports no new table, the lists, the map and the session options stay as they
  // were.
  if (!creator.Execute()) return;
  // The object tree and every other list of tables show it at once.
  TCatalogEvents::Notify();
  // The dialog may have put the table into another schema: the page goes
  // there with it.
  const QString schema = Q(creator.GetResultSchema());
  // The hidden flag tells whether FormCreate put the schema list away. Testing for visibility
  // would also fail while the page itself is not on screen.
  if (!cbbDestSchema->isHidden() && !schema.isEmpty() && schema != cbbDestSchema->currentText()) {
    if (cbbDestSchema->findText(schema, Qt::MatchExactly) < 0) {
      // A schema the list does not know may be new, so the list is read again first. ShowText adds
      // the name if it is still missing.
      FillSchemas();
    }
    ShowText(cbbDestSchema, schema);
  }
  // Follows the change of schema, because the tables are read for the schema selected at this
  // moment.
  FillTables();
  const QString created = Q(creator.GetResultText());
  const int i = cbbDestTable->findText(created, Qt::MatchExactly);
  // The new table is selected only if the refreshed list has exactly this name. Otherwise no table
  // is selected and the map is not rebuilt.
  if (i >= 0) {
    cbbDestTable->setCurrentIndex(i);
    LoadColumns();
  }
}

// The constant false lets a check show its message, move the focus and leave in one return
// statement.
bool TSetTableDlg::Refuse(const QString& message, QWidget* control) {
  TInteraction::Current().ShowMessage(message);
  TDBGlobalStore::FocusIfPossible(control);
  return false;
}

// Stops at the first problem, so the user sees one message at a time. The key is demanded only for
// Update and Upsert and the file name only for the SQL file; the column map is checked last, once
// its table is known to be chosen.
bool TSetTableDlg::CheckInput() {
  if (cbbDestTable->currentText().trimmed().isEmpty()) return Refuse("select table name", cbbDestTable);
  const QString load = cbbLoadType->currentText().trimmed();
  if (load.isEmpty()) return Refuse("select load type", cbbLoadType);
  const std::optional<TLoadType> type = LoadTypeOf(S(load));
  if ((type == TLoadType::Update || type == TLoadType::Upsert) && cbbUpdateKey->currentText().isEmpty())
    return Refuse("select update key", cbbUpdateKey);
  if (rbSqlFile->isChecked() && edtSqlFile->FileName().isEmpty()) return Refuse("enter SQL file name", edtSqlFile);
  return ValidateFieldMap(grdFieldMap, colInclude, colTableField);
}

void TSetTableDlg::btnNextClick() {
  if (CheckInput()) DoNext();
}

// Writes the controls back and rebuilds both column lists from the grid. LoadFromSession must have
// run, since both option pointers are used unchecked.
void TSetTableDlg::SaveToSession() {
  TDestTableOptions& table = DestOptions->TableOptions();
  DestOptions->SchemaOptions().DestSchema = S(cbbDestSchema->currentText());
  table.Schema = DestOptions->SchemaOptions().DestSchema;
  table.DestTable = S(cbbDestTable->currentText());
  table.LoadType = S(cbbLoadType->currentText());
  table.UpdateKey = S(cbbUpdateKey->currentText());
  table.SaveTo = S(SaveToText());
  table.SaveToSqlFile = S(edtSqlFile->FileName());
  table.SqlToSqlEncoding = S(cbbEncoding->currentText());

  SourceOptions->MapColumns = true;
  // Both lists are emptied together and refilled in step below, so that the nth selected source
  // column belongs to the nth destination item. Clearing only one would shift the pairs.
  SourceOptions->ClearColumns();
  DestOptions->ClearDestItems();
  // The table's structure first, so that the date formats find their fields.
  DestOptions->Refresh();
  for (int r = 1; r < grdFieldMap->RowCount(); ++r) {
    if (grdFieldMap->Cells(colInclude + 1, r) != "1") continue;
    // The source column keeps its own index while the item is simply appended. With rows 1 and 3
    // included, source columns 0 and 2 are paired with destination items 0 and 1.
    SourceOptions->AddSelectedColumn(r - 1, S(grdFieldMap->Cells(colSource + 1, r)));
    TDestItemInfo item;
    item.Name = S(grdFieldMap->Cells(colTableField + 1, r));
    item.DateFormat = S(grdFieldMap->Cells(colDateFormat + 1, r));
    item.NullIf = S(grdFieldMap->Cells(colNullIf + 1, r));
    DestOptions->AddDestItem(item);
  }
  // Runs a second time because the items were added after the first call.
  DestOptions->Refresh();
}
