// The set-target page against the throwaway MariaDB: schema and table
// lists, the table preselected from the source's name, the field map by
// normalised names with date formats, the update-key candidates, the checks
// of Next, the new-table button through the create-table dialog's hook, and
// what Next stores in the session (and a saved session shows again).
#include <QComboBox>
#include <QMenu>
#include <QTreeWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DestinationSide.h"
#include "TestSupport.h"
#include "UAppSlots.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UCreateTableDialogHook.h"
#include "UDBObjectView.h"
#include "UDestSetOptions.h"
#include "UFileNameEdit.h"
#include "UScriptedInteraction.h"
#include "USetTableDlg.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UTableDestOptions.h"
#include "UTxtSourceOptions.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

using TKind = TScriptedInteraction::TKind;

// Five columns, in another order than the table's fields: ID comes fourth here but its field is
// first in sales_data. Unknown has no field of its name, so the fifth grid row stays unmapped
// throughout the tests that use this text.
const char* kSalesCsv =
    "Order.Date,Price (USD),[Qty],ID,Unknown\r\n"
    "2024-03-01,12.50,3,1,x\r\n"
    "2024-03-02,7.25,1,2,y\r\n";

// Plays a user who accepts the proposal unchanged: the result of creating the table is passed on
// as the result of the dialog.
class AcceptingDialog : public TCreateTableDialogHook {
public:
  bool ShowModal() override { return CreateProposedTable(); }
};

// Fixture with a schema of its own on the test server and a wizard that each test builds through
// Open. The members are destroyed in reverse order, so the wizard goes before the temporary
// folder, the scripted dialogs and the database side it works with.
class SetTableDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    // The journal receives entries such as "Load TPreviewSummaryDlg", by which a test can tell
    // that Next really went on to the following page.
    RecordPages(Env, {"TOpenTxtDlg", "TPreviewSummaryDlg", "TOutputDlg"}, &Journal);
    Side = std::make_unique<TDestinationSide>("settable");
    // Each key plays a part in the update-key test: id and uk_code are unique over one column,
    // while uk_pair spans qty and note, so neither of those two counts as a key by itself.
    Side->Exec(
        "create table sales_data (id int not null primary key, order_date date, price_usd decimal(10,2), qty int, "
        "code varchar(10), note varchar(40), unique key uk_code (code), unique key uk_pair (qty, note))");
    Side->Exec("create table other_table (a int)");
  }
  void TearDown() override {
    // The wizard goes first, while everything it refers to still exists; the flush then carries
    // out the deletions that were only queued.
    Wizard.reset();
    FlushDeferredDeletes();
  }

  // A wizard over a CSV file; the page entered forward.
  void Open(const std::string& name, const std::string& bytes, bool enter = true) {
    Wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
    // The pointer cast gives null for a page of another type, which the next line reports; the
    // reference cast for the source would throw std::bad_cast instead.
    Page = dynamic_cast<TSetTableDlg*>(Wizard->Page(1));
    ASSERT_NE(nullptr, Page);
    auto& source = dynamic_cast<TTxtSourceOptions&>(Wizard->Session().SourceSet().CurrentSource());
    source.SetSourceFile(WriteFixture(Dir, name, bytes));
    source.SetDelimiter(',');
    source.SetQuote('"');
    source.SetHeader(true);
    // Called once delimiter, quote and header are set, so the file is read with these settings and
    // not with the defaults.
    source.Refresh();
    if (enter) Page->LoadFromSession();
  }
  // Looked up anew on each call, so after a second Open it refers to the new wizard's session. A
  // destination of another type throws std::bad_cast.
  TTableDestOptions& Dest() { return dynamic_cast<TTableDestOptions&>(Wizard->Session().DestSet().CurrentDest()); }
  TSourceOptions& Source() { return Wizard->Session().SourceSet().CurrentSource(); }
  // The col constants count from 0 without the grid's leading column, while Cells counts it, hence
  // the + 1; SetCells needs the same shift. Row 0 is the header, so source column n, counted from
  // 1, is in row n. ColumnPickList and item take the constant unshifted.
  QString Cell(int column, int row) { return Page->grdFieldMap->Cells(column + 1, row); }
  // Keeps the order of the list, so comparing the result checks the sorting as well as the
  // contents.
  QStringList Items(QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
  }

  TWizardEnvironment Env;
  std::unique_ptr<TDestinationSide> Side;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  // Declared after Dialogs because it is built from it, and so destroyed before it.
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
  std::unique_ptr<TConvertWizard> Wizard;
  // Not owned: the page belongs to the wizard, and the pointer is stale once the wizard is reset.
  TSetTableDlg* Page = nullptr;
};

// Needs neither wizard nor database: the match is a static function that takes the field names in
// lower case and returns an index into them, or -1 when none fits.
TEST(SetTableNames, SourceColumnsMatchTableFieldsByNormalisedName) {
  const TStringList lower{"order_date", "price_usd", "qty", "id", "sales_data", "a_b_c"};
  // Dots, spaces, colons, slashes and backslashes count as underscores, and brackets of each kind
  // drop out: "Price (USD)" becomes price_usd and "a:b/c" becomes a_b_c. An exclamation mark is
  // not dropped, so "Order Date!" finds nothing although order_date is in the list.
  const struct {
    const char* Source;
    int Field;
  } cases[] = {{"Order.Date", 0}, {"Price (USD)", 1}, {"[Qty]", 2}, {"ID", 3}, {"{Qty}", 2},
               {"Sales Data", 4}, {"a:b/c", 5},     {"a\\b.c", 5},  {"Unknown", -1}, {"Order Date!", -1}};
  for (const auto& c : cases) EXPECT_EQ(c.Field, TSetTableDlg::MatchTableField(c.Source, lower)) << c.Source;
}

TEST_F(SetTableDlgTest, ListsSchemasAndTablesAndPreselectsTheTableOfTheSourceName) {
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  // The page is never shown on screen here, so isVisible would be false in any case; isVisibleTo
  // tells whether the control would appear if the page did.
  EXPECT_TRUE(Page->cbbDestSchema->isVisibleTo(Page));
  EXPECT_EQ(QString::fromStdString(Side->Schema), Page->cbbDestSchema->currentText());
  // Sorted by name: sales_data was created first but is listed second.
  EXPECT_EQ(QStringList({"other_table", "sales_data"}), Items(Page->cbbDestTable));
  // The file name "Sales Data.csv" leads to sales_data by the same kind of normalising as the
  // column names.
  EXPECT_EQ("sales_data", Page->cbbDestTable->currentText());
  EXPECT_EQ(Side->Schema, Dest().GetSchema());
  EXPECT_EQ("sales_data", Dest().GetTable());
  // Unlike the table list, the fields keep the order in which the table defines them.
  EXPECT_EQ(QStringList({"id", "order_date", "price_usd", "qty", "code", "note"}),
            Page->grdFieldMap->ColumnPickList(TSetTableDlg::colTableField));
}

TEST_F(SetTableDlgTest, FieldMapMatchesNormalisedNamesAndDetectsDateFormats) {
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  // The header row plus one row for each of the five source columns.
  ASSERT_EQ(6, Page->grdFieldMap->RowCount());
  const struct {
    const char* Source;
    const char* Include;
    const char* Field;
  } rows[] = {{"Order.Date", "1", "order_date"},
              {"Price (USD)", "1", "price_usd"},
              {"[Qty]", "1", "qty"},
              {"ID", "1", "id"},
              {"Unknown", "0", ""}};
  for (int r = 1; r <= 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[r - 1].Source, Cell(TSetTableDlg::colSource, r));
    EXPECT_EQ(rows[r - 1].Include, Cell(TSetTableDlg::colInclude, r));
    EXPECT_EQ(rows[r - 1].Field, Cell(TSetTableDlg::colTableField, r));
  }
  // A date field gets the format its sample values show; other fields none.
  EXPECT_FALSE(Cell(TSetTableDlg::colDateFormat, 1).isEmpty());
  // A failed detection also leaves text in the cell, so the check for a non-empty cell would not
  // be enough.
  EXPECT_NE("Cannot Detect", Cell(TSetTableDlg::colDateFormat, 1));
  for (int r = 2; r <= 5; ++r) EXPECT_EQ("", Cell(TSetTableDlg::colDateFormat, r)) << r;
  // The detected format has to be one the user could also have picked from the list.
  EXPECT_TRUE(Page->grdFieldMap->ColumnPickList(TSetTableDlg::colDateFormat)
                  .contains(Cell(TSetTableDlg::colDateFormat, 1)));
}

TEST_F(SetTableDlgTest, UpdateKeyListsSingleColumnUniqueKeysFirstAndShowsForUpdateAndUpsert) {
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  const QStringList keys = Items(Page->cbbUpdateKey);
  ASSERT_EQ(6, keys.size());
  // Compared as a set, since the order of the two unique keys between themselves is left open. The
  // remaining fields, compared as a list, must follow in table order.
  EXPECT_EQ(QSet<QString>({"id", "code"}), QSet<QString>(keys.begin(), keys.begin() + 2));
  EXPECT_EQ(QStringList({"order_date", "price_usd", "qty", "note"}), keys.mid(2));
  // Nothing is preselected, not even the primary key: the user has to choose the key.
  EXPECT_EQ(-1, Page->cbbUpdateKey->currentIndex());
  for (const char* type : {"Append", "Replace", "Update", "Upsert"}) {
    // No handler is called by hand, so the page must react to the change of the load type itself.
    Page->cbbLoadType->setCurrentText(type);
    const bool shown = QString(type) == "Update" || QString(type) == "Upsert";
    EXPECT_EQ(shown, Page->cbbUpdateKey->isVisibleTo(Page)) << type;
    EXPECT_EQ(shown, Page->lblUpdateKey->isVisibleTo(Page)) << type;
  }
}

// Runs CheckInput over a table of cases. Each starts from the same valid state and disturbs one
// thing, so the message shown can only come from that.
TEST_F(SetTableDlgTest, NextRefusesWhatIsMissingInOrder) {
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
    QString Message;  // "" when the checks pass
  };
  // Restores a state that passes all checks: table chosen, Append, saving to the database, and
  // just the first column included. Dialogs already shown are not cleared, which is why the loop
  // compares counts.
  auto reset = [&] {
    Page->cbbDestTable->setCurrentText("sales_data");
    Page->cbbLoadType->setCurrentText("Append");
    Page->cbbUpdateKey->setCurrentIndex(-1);
    Page->rbDatabaseTable->setChecked(true);
    // setChecked does not emit clicked, so the handler of the choice is called directly.
    Page->rgSaveToClick();
    Page->edtSqlFile->SetFileName("");
    Page->btnSelectNoneClick();
    Page->grdFieldMap->SetCells(TSetTableDlg::colInclude + 1, 1, "1");
  };
  // Two cases arrange nothing that reset has not already done: with Append the missing key must
  // not matter, and with the database table as target the empty file name must not. In the last
  // case row 4, ID, already maps to id, so giving row 5 the same field yields the message about
  // columns 5 and 4.
  const std::vector<TCase> cases = {
      {"no table", [&] { Page->cbbDestTable->setCurrentIndex(-1); }, "select table name"},
      {"update without key", [&] { Page->cbbLoadType->setCurrentText("Update"); }, "select update key"},
      {"upsert without key", [&] { Page->cbbLoadType->setCurrentText("Upsert"); }, "select update key"},
      {"update with key",
       [&] {
         Page->cbbLoadType->setCurrentText("Update");
         Page->cbbUpdateKey->setCurrentText("id");
       },
       ""},
      {"append ignores the key", [&] {}, ""},
      {"sql file without name",
       [&] {
         Page->rbSqlFile->setChecked(true);
         Page->rgSaveToClick();
       },
       "enter SQL file name"},
      {"table ignores the file edit", [&] { Page->edtSqlFile->SetFileName(""); }, ""},
      {"no column", [&] { Page->btnSelectNoneClick(); }, "please select columns."},
      {"field twice",
       [&] {
         Page->btnSelectAllClick();
         Page->grdFieldMap->SetCells(TSetTableDlg::colTableField + 1, 5, "id");
       },
       "column #5 should not same as column #4 please change it."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    reset();
    c.Arrange();
    const size_t before = Dialogs.Shown().size();
    EXPECT_EQ(c.Message.isEmpty(), Page->CheckInput());
    if (c.Message.isEmpty()) {
      EXPECT_EQ(before, Dialogs.Shown().size());
    } else {
      // Exactly one message for each refusal: the checks stop at the first failure. The assertion
      // also guards the call of back() below.
      ASSERT_EQ(before + 1, Dialogs.Shown().size());
      EXPECT_EQ(c.Message, Dialogs.Shown().back().Text);
    }
  }
  // The SQL-file controls follow the choice.
  Page->rbSqlFile->setChecked(true);
  Page->rgSaveToClick();
  EXPECT_TRUE(Page->edtSqlFile->isEnabled() && Page->cbbEncoding->isEnabled() && Page->lblSqlFile->isEnabled());
  Page->rbDatabaseTable->setChecked(true);
  Page->rgSaveToClick();
  EXPECT_FALSE(Page->edtSqlFile->isEnabled() || Page->cbbEncoding->isEnabled());
}

// Takes a changed page through Next, the session, a file and a second wizard, and expects the same
// picture at the end.
TEST_F(SetTableDlgTest, NextStoresTheTargetAndTheMapAndASavedSessionShowsThemAgain) {
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  Page->cbbLoadType->setCurrentText("Upsert");
  Page->cbbUpdateKey->setCurrentText("id");
  Page->rbSqlFile->setChecked(true);
  Page->rgSaveToClick();
  Page->edtSqlFile->SetFileName(QString::fromStdString(Dir.File("out.sql")));
  Page->cbbEncoding->setCurrentText("UTF-8");
  // Set on [Qty], the third source column. As the second column is excluded below, the value is
  // stored under index 1, because the destination counts only the included columns.
  Page->grdFieldMap->SetCells(TSetTableDlg::colNullIf + 1, 3, "NA");
  Page->grdFieldMap->SetCells(TSetTableDlg::colInclude + 1, 2, "0");
  Page->NextButton()->click();
  ASSERT_TRUE(Journal.contains("Load TPreviewSummaryDlg")) << Dialogs.Texts().join("; ").toStdString();

  EXPECT_EQ("sales_data", Dest().GetTable());
  EXPECT_EQ("Upsert", Dest().GetLoadType());
  EXPECT_EQ("id", Dest().GetUpdateKey());
  EXPECT_EQ("SQL File", Dest().GetSaveTo());
  EXPECT_EQ(Dir.File("out.sql"), Dest().GetSaveToSqlFile());
  EXPECT_EQ("UTF-8", Dest().GetSqlFileEncoding());
  EXPECT_EQ(TStringList({"order_date", "qty", "id"}), Dest().DestFieldNames);
  EXPECT_EQ("NA", Dest().GetNullIf(1));
  EXPECT_FALSE(Dest().GetDateFormat(0).empty());
  EXPECT_TRUE(Source().MapColumns);
  // Zero-based positions in the source file: 1 is the excluded price column, and 4, Unknown, was
  // never mapped.
  EXPECT_EQ(TStringList({"0", "2", "3"}), Source().Columns);
  EXPECT_EQ(TStringList({"Order.Date", "[Qty]", "ID"}), Source().SelectedColumnNames);
  // Copied, because the next Open destroys the wizard that holds the session.
  const std::string dateFormat = Dest().GetDateFormat(0);

  const std::string session = Dir.File("sales.ldr");
  Wizard->Session().SaveToFile(session);
  // A new wizard over the same file, not entered yet, so that the saved session is in place before
  // the page reads anything.
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv, false));
  Wizard->Session().LoadFromFile(session);
  // Must be set before LoadFromSession, so that the page shows the stored map. A fresh match by
  // name would include the price column again; the expected "0" and empty field in row 2 tell the
  // two apart.
  Page->SessionLoaded = true;
  Page->LoadFromSession();
  EXPECT_EQ("sales_data", Page->cbbDestTable->currentText());
  EXPECT_EQ("Upsert", Page->cbbLoadType->currentText());
  EXPECT_TRUE(Page->cbbUpdateKey->isVisibleTo(Page));
  EXPECT_EQ("id", Page->cbbUpdateKey->currentText());
  EXPECT_TRUE(Page->rbSqlFile->isChecked());
  EXPECT_TRUE(Page->edtSqlFile->isEnabled());
  EXPECT_EQ(QString::fromStdString(Dir.File("out.sql")), Page->edtSqlFile->FileName());
  EXPECT_EQ("UTF-8", Page->cbbEncoding->currentText());
  const QStringList include = {"1", "0", "1", "1", "0"};
  const QStringList fields = {"order_date", "", "qty", "id", ""};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(include[r - 1], Cell(TSetTableDlg::colInclude, r)) << r;
    EXPECT_EQ(fields[r - 1], Cell(TSetTableDlg::colTableField, r)) << r;
  }
  EXPECT_EQ(QString::fromStdString(dateFormat), Cell(TSetTableDlg::colDateFormat, 1));
  EXPECT_EQ("NA", Cell(TSetTableDlg::colNullIf, 3));
}

// The source name has no table yet, so the page starts with nothing chosen and nothing included;
// after the button, the table exists, is chosen and has its columns mapped.
TEST_F(SetTableDlgTest, NewTableButtonCreatesTheTableThroughTheDialogAndMapsIt) {
  AppSlots().CreateTableDialogMaker = [] { return std::make_unique<AcceptingDialog>(); };
  ASSERT_NO_FATAL_FAILURE(Open("New Things.csv", "Item Name,Count,Seen On\r\nbolt,3,2024-01-05\r\nnut,4,2024-01-06\r\n"));
  EXPECT_EQ(-1, Page->cbbDestTable->currentIndex());
  EXPECT_EQ("0", Cell(TSetTableDlg::colInclude, 1));
  Page->btnNewTable->click();
  // Asks the server itself, so the test does not rest on what the page believes it created.
  EXPECT_EQ("1", Side->Scalar("select count(*) from information_schema.tables where table_schema = '" +
                              Side->Schema + "' and table_name = 'new_things'"));
  EXPECT_EQ("new_things", Page->cbbDestTable->currentText());
  EXPECT_EQ(QStringList({"new_things", "other_table", "sales_data"}), Items(Page->cbbDestTable));
  for (int r = 1; r <= 3; ++r) EXPECT_EQ("1", Cell(TSetTableDlg::colInclude, r)) << r;
  EXPECT_EQ("item_name", Cell(TSetTableDlg::colTableField, 1));
  EXPECT_EQ("seen_on", Cell(TSetTableDlg::colTableField, 3));

  // A dialog that is cancelled changes nothing.
  AppSlots().CreateTableDialogMaker = nullptr;
  Page->cbbDestTable->setCurrentText("other_table");
  // setCurrentText does not emit activated, the signal of a user's choice, so the handler is
  // called directly.
  Page->cbbDestTableChange();
  Page->btnNewTable->click();
  EXPECT_EQ("other_table", Page->cbbDestTable->currentText());
}

// New Table names the columns of a header by one rule, and the map pairs
// every source column with the field made for it, whatever characters its
// name had; a table field no included column fills is pointed out under the
// map, and a map without one says nothing.
TEST_F(SetTableDlgTest, EveryColumnMapsToTheFieldNewTableMadeForIt) {
  // Awkward names on purpose: a currency sign and umlauts, which the field names keep, a hyphen
  // that becomes an underscore, and the SQL keyword select, which works as a field name only when
  // it is quoted.
  const struct {
    const char* Source;
    const char* Field;
  } names[] = {{"Order No", "order_no"}, {"Order Date", "order_date"}, {"Amount (€)", "amount_€"},
               {"e-mail", "e_mail"},     {"Größe", "größe"},           {"select", "select"},
               {"Note", "note"}};
  std::string header;
  QStringList fields;
  for (const auto& n : names) {
    // The comma goes before each name but the first. The names contain no comma themselves, so
    // they need no quotes.
    header += (header.empty() ? "" : ",") + std::string(n.Source);
    fields << QString::fromUtf8(n.Field);
  }
  AppSlots().CreateTableDialogMaker = [] { return std::make_unique<AcceptingDialog>(); };
  ASSERT_NO_FATAL_FAILURE(Open("Orders.csv", header + "\r\n7,2024-05-01,29260.8,ann@example.org,XL,yes,first\r\n"));
  Page->btnNewTable->click();
  ASSERT_EQ("orders", Page->cbbDestTable->currentText()) << Dialogs.Texts().join("; ").toStdString();
  EXPECT_EQ(fields, Page->grdFieldMap->ColumnPickList(TSetTableDlg::colTableField));
  ASSERT_EQ(8, Page->grdFieldMap->RowCount());
  for (int r = 1; r <= 7; ++r) {
    SCOPED_TRACE(names[r - 1].Source);
    EXPECT_EQ(QString::fromUtf8(names[r - 1].Source), Cell(TSetTableDlg::colSource, r));
    EXPECT_EQ("1", Cell(TSetTableDlg::colInclude, r));
    EXPECT_EQ(fields[r - 1], Cell(TSetTableDlg::colTableField, r));
  }
  EXPECT_FALSE(Page->lblUnfilledFields->isVisibleTo(Page));

  // The user unticks e-mail: its field is named under the map at once.
  Page->grdFieldMap->item(3, TSetTableDlg::colInclude)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(Page->lblUnfilledFields->isVisibleTo(Page));
  EXPECT_EQ("No column fills the table field(s) e_mail: they get NULL or their default.",
            Page->lblUnfilledFields->text());
  Page->grdFieldMap->item(3, TSetTableDlg::colInclude)->setCheckState(Qt::Checked);
  EXPECT_FALSE(Page->lblUnfilledFields->isVisibleTo(Page));

  // Next stores every column, e-mail into e_mail.
  Page->NextButton()->click();
  ASSERT_TRUE(Journal.contains("Load TPreviewSummaryDlg")) << Dialogs.Texts().join("; ").toStdString();
  TStringList stored;
  for (const QString& f : fields) stored.Add(f.toStdString());
  EXPECT_EQ(stored, Dest().DestFieldNames);
  // All seven columns by their zero-based positions, e-mail being "3".
  EXPECT_EQ(TStringList({"0", "1", "2", "3", "4", "5", "6"}), Source().Columns);

  // A field the table gained since, and one no column is mapped to any more.
  Side->Exec("alter table orders add column added_later int");
  // The page does not learn of the new column by itself; choosing the table again makes it read
  // the fields anew. The seven columns stay mapped, so only added_later is named.
  Page->cbbDestTableChange();
  EXPECT_EQ("No column fills the table field(s) added_later: they get NULL or their default.",
            Page->lblUnfilledFields->text());
  // Now no field is filled, and the label lists them all in table order, the added one last.
  Page->btnSelectNone->click();
  EXPECT_EQ("No column fills the table field(s) " + fields.join(", ") +
                ", added_later: they get NULL or their default.",
            Page->lblUnfilledFields->text());
}

// Two columns that New Table names alike get numbered fields, and each maps
// to its own.
TEST_F(SetTableDlgTest, ColumnsNamedAlikeMapToTheirNumberedFields) {
  AppSlots().CreateTableDialogMaker = [] { return std::make_unique<AcceptingDialog>(); };
  ASSERT_NO_FATAL_FAILURE(Open("Pairs.csv", "A-B,a_b,A B\r\n1,2,3\r\n"));
  Page->btnNewTable->click();
  ASSERT_EQ("pairs", Page->cbbDestTable->currentText()) << Dialogs.Texts().join("; ").toStdString();
  // The numbered names are read from the page instead of being spelled out, so the test fixes the
  // pairing by position and not the way of numbering.
  const QStringList fields = Page->grdFieldMap->ColumnPickList(TSetTableDlg::colTableField);
  ASSERT_EQ(3, fields.size());
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ("1", Cell(TSetTableDlg::colInclude, r)) << r;
    EXPECT_EQ(fields[r - 1], Cell(TSetTableDlg::colTableField, r)) << r;
  }
  // CheckInput refuses a field that is used twice, so passing it also shows that the three fields
  // differ.
  EXPECT_TRUE(Page->CheckInput()) << Dialogs.Texts().join("; ").toStdString();
}

// The main window's object tree, bound to the same database, shows a table
// the page made at once, without a Refresh.
TEST_F(SetTableDlgTest, ATableMadeHereShowsInTheObjectTreeAtOnce) {
  QTreeWidget tree;
  QLabel label;
  QComboBox schemas;
  QMenu popup;
  // The view works on the widgets above and is declared after them, so it is destroyed before
  // them.
  TDBObjectView view(&tree, &label, &schemas, QList<QIcon>(), &popup, nullptr);
  // Bound to the factory in the application slots, which the other tests treat as the
  // destination's, so the tree and the page share one database.
  view.Bind(AppSlots().DestDBObjectFactory);
  // The first top-level item is the schema and its first child the folder of tables. The folder is
  // looked up on each call, since a rebuilt tree may have new items.
  auto tables = [&] {
    QStringList names;
    QTreeWidgetItem* folder = tree.topLevelItem(0)->child(0);
    for (int i = 0; i < folder->childCount(); ++i) names << folder->child(i)->text(0);
    return names;
  };
  ASSERT_EQ(QStringList({"other_table", "sales_data"}), tables());
  AppSlots().CreateTableDialogMaker = [] { return std::make_unique<AcceptingDialog>(); };
  ASSERT_NO_FATAL_FAILURE(Open("New Things.csv", "Item Name,Count\r\nbolt,3\r\n"));
  Page->btnNewTable->click();
  ASSERT_EQ("new_things", Page->cbbDestTable->currentText());
  EXPECT_EQ(QStringList({"new_things", "other_table", "sales_data"}), tables());
  EXPECT_EQ(QString::fromStdString(Side->Schema), tree.topLevelItem(0)->text(0));
  // A dialog that is cancelled makes nothing, and the tree stays as it is.
  AppSlots().CreateTableDialogMaker = nullptr;
  Page->btnNewTable->click();
  EXPECT_EQ(QStringList({"new_things", "other_table", "sales_data"}), tables());
}

TEST_F(SetTableDlgTest, RefreshKeepsTheChosenTableAndListsNewOnes) {
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  // Created directly on the server, so only the refresh can bring it into the list.
  Side->Exec("create table added_later (x int)");
  Page->btnRefreshTables->click();
  EXPECT_EQ(QStringList({"added_later", "other_table", "sales_data"}), Items(Page->cbbDestTable));
  EXPECT_EQ("sales_data", Page->cbbDestTable->currentText());
  EXPECT_EQ("order_date", Cell(TSetTableDlg::colTableField, 1));
  // Another table: the map follows it and nothing of the first stays.
  Page->cbbDestTable->setCurrentText("other_table");
  Page->cbbDestTableChange();
  EXPECT_EQ("other_table", Dest().GetTable());
  // The only field of other_table is a, which matches none of the five source columns.
  for (int r = 1; r <= 5; ++r) EXPECT_EQ("0", Cell(TSetTableDlg::colInclude, r)) << r;
  // A table without any unique key still offers its fields as update keys.
  EXPECT_EQ(QStringList({"a"}), Items(Page->cbbUpdateKey));
}

// A schema chosen in the list shows its own tables at once: the table of the
// source's name there is chosen and mapped, and where there is none nothing
// of the previous schema's table stays.
TEST_F(SetTableDlgTest, ChoosingASchemaFillsItsTablesAtOnce) {
  // Both schemas exist before the page is opened, so they are in its list from the start. The
  // first holds a table of the source's name with other fields, the second no table at all.
  const std::string other = Side->Db.CreateScratchDatabase("settable");
  const std::string empty = Side->Db.CreateScratchDatabase("settable");
  Side->Db.Exec("create table `" + other + "`.sales_data (qty int, id int primary key)");
  Side->Db.Exec("create table `" + other + "`.only_there (x int)");
  ASSERT_NO_FATAL_FAILURE(Open("Sales Data.csv", kSalesCsv));
  ASSERT_EQ("sales_data", Page->cbbDestTable->currentText());
  auto choose = [&](const std::string& schema) {
    // findText returns -1 for a missing schema. The ASSERT only leaves the lambda, hence the
    // wrapper around each call.
    const int i = Page->cbbDestSchema->findText(QString::fromStdString(schema));
    ASSERT_GE(i, 0) << schema;
    // Changing the index from code does not emit activated, so the signal is sent separately
    // below.
    Page->cbbDestSchema->setCurrentIndex(i);
    emit Page->cbbDestSchema->activated(i);  // as the user's choice
  };
  ASSERT_NO_FATAL_FAILURE(choose(other));
  EXPECT_EQ(QStringList({"only_there", "sales_data"}), Items(Page->cbbDestTable));
  EXPECT_EQ("sales_data", Page->cbbDestTable->currentText());
  EXPECT_EQ(other, Dest().GetSchema());
  EXPECT_EQ(QStringList({"qty", "id"}), Page->grdFieldMap->ColumnPickList(TSetTableDlg::colTableField));
  EXPECT_EQ("0", Cell(TSetTableDlg::colInclude, 1));  // no order_date there
  EXPECT_EQ("qty", Cell(TSetTableDlg::colTableField, 3));
  // id comes first although the table defines it second, because it is the primary key.
  EXPECT_EQ(QStringList({"id", "qty"}), Items(Page->cbbUpdateKey));

  ASSERT_NO_FATAL_FAILURE(choose(empty));
  EXPECT_EQ(QStringList(), Items(Page->cbbDestTable));
  EXPECT_EQ(-1, Page->cbbDestTable->currentIndex());
  EXPECT_EQ(empty, Dest().GetSchema());
  // The table stored for the previous schema must be cleared too, or the session would pair it
  // with the new schema.
  EXPECT_EQ("", Dest().GetTable());
  EXPECT_EQ(QStringList(), Items(Page->cbbUpdateKey));
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ("0", Cell(TSetTableDlg::colInclude, r)) << r;
    EXPECT_EQ("", Cell(TSetTableDlg::colTableField, r)) << r;
  }
  // Next asks for a table rather than going on with one of another schema.
  Page->NextButton()->click();
  // The whole list is compared, so this also shows that changing schemas brought up no message of
  // its own.
  EXPECT_EQ(QStringList({"select table name"}), Dialogs.Texts());
  Side->Db.Exec("drop database `" + other + "`");
  Side->Db.Exec("drop database `" + empty + "`");
}

// The create-table dialog may put the new table into another schema: the
// page follows it there, chooses the table and maps its columns.
TEST_F(SetTableDlgTest, ATableCreatedInAnotherSchemaIsChosenThere) {
  // Static because a local class cannot use automatic variables of the function around it. The
  // value is assigned separately, since a static initialiser would run only once even if the test
  // is repeated in one process.
  static std::string other;
  other = Side->Db.CreateScratchDatabase("settable");
  Side->Db.Exec("create table `" + other + "`.existing (a int)");
  class OtherSchemaDialog : public TCreateTableDialogHook {
  public:
    bool ShowModal() override {
      // The schema has to be changed before the table is created, because the proposal is what
      // gets carried out.
      Proposal().Schema = other;
      return CreateProposedTable();
    }
  };
  AppSlots().CreateTableDialogMaker = [] { return std::make_unique<OtherSchemaDialog>(); };
  ASSERT_NO_FATAL_FAILURE(
      Open("New Things.csv", "Item Name,Count,Seen On\r\nbolt,3,2024-01-05\r\nnut,4,2024-01-06\r\n"));
  // The page starts in its own schema, so finding the other one selected afterwards is the work of
  // the button.
  ASSERT_EQ(QString::fromStdString(Side->Schema), Page->cbbDestSchema->currentText());
  Page->btnNewTable->click();
  EXPECT_EQ("1", Side->Scalar("select count(*) from information_schema.tables where table_schema = '" + other +
                              "' and table_name = 'new_things'"));
  EXPECT_EQ(QString::fromStdString(other), Page->cbbDestSchema->currentText());
  EXPECT_EQ(QStringList({"existing", "new_things"}), Items(Page->cbbDestTable));
  EXPECT_EQ("new_things", Page->cbbDestTable->currentText());
  EXPECT_EQ(other, Dest().GetSchema());
  EXPECT_EQ("new_things", Dest().GetTable());
  for (int r = 1; r <= 3; ++r) EXPECT_EQ("1", Cell(TSetTableDlg::colInclude, r)) << r;
  EXPECT_EQ("item_name", Cell(TSetTableDlg::colTableField, 1));
  EXPECT_EQ("seen_on", Cell(TSetTableDlg::colTableField, 3));
  Side->Db.Exec("drop database `" + other + "`");
}

// Swaps the destination for a local SQLite file, a kind of database without schemas.
TEST_F(SetTableDlgTest, KindWithoutSchemasHidesTheSchemaAndListsTables) {
  TDBObjectFactory sqlite("SQLite");
  sqlite.GetConnection()->SetDatabase(Dir.File("local.db"));
  sqlite.GetConnection()->Connect();
  sqlite.GetSqlExecutor()->Execute("create table local_items (id integer, name text)");
  // Set before Open, so that the wizard is built on this factory.
  AppSlots().DestDBObjectFactory = &sqlite;
  // Entered is false, yet the table list is expected to be filled: the page sets up the schema
  // controls and the tables without LoadFromSession.
  ASSERT_NO_FATAL_FAILURE(Open("Local Items.csv", "id,name\r\n1,a\r\n", false));
  EXPECT_FALSE(Page->cbbDestSchema->isVisibleTo(Page));
  EXPECT_FALSE(Page->lblDestSchema->isVisibleTo(Page));
  EXPECT_EQ(QStringList({"local_items"}), Items(Page->cbbDestTable));
  // The factory is a local variable and the slot holds a plain pointer to it. The wizard has to
  // go, and the slot has to point back to the fixture's factory, before the function ends and the
  // local one is destroyed.
  Wizard.reset();
  AppSlots().DestDBObjectFactory = Side->Side.get();
}

}  // namespace
