/*
 * Keeps a tree of one database's tables and views in step with a schema combo box, and runs the
 * popup commands on the selected table. Bind attaches a database, fills both widgets and connects
 * their signals once; Clear detaches it again. A schema choice goes through SchemaChanged to the
 * connection and then reloads the two folders. FFillingSchemas holds that path back while code
 * refills the combo, and a null FDictionary or FDatabase means unbound. Commands that alter tables
 * end in Refresh, which reads the schemas and names again.
 */
#include "UDBObjectView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "UCatalogEvents.h"
#include "UDBDictionary.h"
#include "UDBKind.h"
#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UMainHooks.h"
#include "UNewTableCreator.h"
#include "UStringList.h"
#include "UUniSqlExecutor.h"

namespace {
// These are indexes into the icon list given to the constructor, so the order here must match that
// list.
enum TImage { ImgDatabase, ImgTables, ImgViews, ImgTable, ImgView };
}

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QList<QIcon> images,
                             QMenu* popup, std::function<void()> viewData)
    : FTree(tree),
      FSchemaLabel(schemaLabel),
      FSchemaCombo(schemaCombo),
      FImages(std::move(images)),
      FPopup(popup),
      FViewData(std::move(viewData)),
      FSqlExecutor(std::make_unique<TUniSqlExecutor>()) {
  // A table made elsewhere in the program shows at once.
  connect(&TCatalogEvents::Instance(), &TCatalogEvents::Changed, this, Guarded([this] { Refresh(); }));
}

TDBObjectView::~TDBObjectView() = default;

// May be called again for another database: the widgets are refilled, while the signal connections
// and menu items of the first call are kept. The database must not be null and has to outlive the
// binding, since just its pointer is stored.
void TDBObjectView::Bind(TDBObjectFactory* database) {
  FDatabase = database;
  FDictionary = database->GetDictionary();
  FSqlExecutor->SetConnection(database->GetConnection());
  if (!FSignalsBound) {
    connect(FSchemaCombo, &QComboBox::currentIndexChanged, this, Guarded([this] {
              if (!FFillingSchemas) SchemaChanged();
            }));
  }
  FillSchemas();
  BuildTree();
  // Set after BuildTree, which tests the same flag to decide whether to connect the tree's
  // signals. Setting it earlier would leave the tree without handlers.
  FSignalsBound = true;
  RefreshObjects();
  // This can enable the drop and structure items with no table selected, so those commands check
  // the selection themselves.
  for (QAction* item : FItems) item->setEnabled(true);
  if (DBKindOf(FDictionary->GetProviderName()) == TDBKind::ODBC) {
    CreateTableItem()->setVisible(false);
    DropTableItem()->setVisible(false);
    ViewStructItem()->setVisible(false);
  }
}

void TDBObjectView::FillSchemas() {
  // Clearing, adding and selecting all emit currentIndexChanged. Without the flag these would run
  // SchemaChanged, switching the connection and reloading the tree in the middle of the fill.
  FFillingSchemas = true;
  FSchemaCombo->clear();
  const bool visible = FDictionary->HasSchemas();
  FSchemaLabel->setVisible(visible);
  FSchemaCombo->setVisible(visible);
  if (visible) {
    std::unique_ptr<TStringList> schemas = FDictionary->GetSchemas();
    for (int i = 0; i < schemas->Count(); ++i) FSchemaCombo->addItem(QString::fromStdString((*schemas)[i]));
    // findText gives -1 for a default schema that is not in the list, which leaves nothing
    // selected and the schema text empty.
    FSchemaCombo->setCurrentIndex(FSchemaCombo->findText(QString::fromStdString(FDictionary->GetDefaultSchema())));
    FSchemaCombo->setEnabled(true);
    FCurrentSchema = SchemaText();
  }
  FFillingSchemas = false;
}

void TDBObjectView::CreateMenuItems() {
  // BuildTree comes here on every Bind; the items are made once and then reused.
  if (FItems[0]) return;
  struct TItem {
    const char* Name;
    const char* Caption;
    const char* Hint;
    void (TDBObjectView::*Run)();
  };
  // The position in this table is the index in FItems that the header's accessors use, so
  // reordering the rows means changing those as well.
  const TItem items[5] = {
      {"mniRefresh", "Refresh", "Refresh Object Tree", &TDBObjectView::Refresh},
      {"mniCreateTable", "Create Table", "Create New Table", &TDBObjectView::CreateTable},
      {"mniDropTable", "Drop Table", "Drop Table", &TDBObjectView::DropTable},
      {"mniViewTableStruct", "View Table Struct", "View Table Struct", &TDBObjectView::ViewTableStruct},
      {"mniViewTableData", "View Table Data", "View Table Data", &TDBObjectView::CallViewData},
  };
  // The popup's first action is taken before anything is inserted. Each new item goes in front of
  // that same action, so the five stand at the top in table order; with an empty popup, null makes
  // insertAction append.
  QAction* before = FPopup->actions().isEmpty() ? nullptr : FPopup->actions().first();
  for (int i = 0; i < 5; ++i) {
    auto* action = new QAction(items[i].Caption, FPopup);
    action->setObjectName(items[i].Name);
    action->setToolTip(items[i].Hint);
    action->setStatusTip(items[i].Hint);
    connect(action, &QAction::triggered, this, Guarded(this, items[i].Run));
    FPopup->insertAction(before, action);
    FItems[i] = action;
  }
}

void TDBObjectView::BuildTree() {
  if (!FSignalsBound) {
    connect(FTree, &QTreeWidget::currentItemChanged, this, Guarded([this] { SelectionChanged(); }));
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { CallViewData(); }));
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopup->popup(FTree->viewport()->mapToGlobal(pos)); });
  }
  CreateMenuItems();
  FTree->clear();
  auto* root = new QTreeWidgetItem(FTree, QStringList(QString::fromStdString(FDictionary->GetDatabaseName())));
  root->setIcon(0, FImages.value(ImgDatabase));
  for (auto [text, image] : {std::pair{"Tables", ImgTables}, std::pair{"Views", ImgViews}}) {
    auto* folder = new QTreeWidgetItem(root, QStringList(text));
    folder->setIcon(0, FImages.value(image));
    // Shows the expander even while a folder has no children.
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

// Looks just below the root and matches the exact text, so the names given to FillFolder must be
// those BuildTree uses.
QTreeWidgetItem* TDBObjectView::Folder(const char* text) const {
  QTreeWidgetItem* root = FTree->topLevelItem(0);
  if (!root) return nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == text) return root->child(i);
  return nullptr;
}

void TDBObjectView::FillFolder(const char* folderText, const std::function<std::unique_ptr<TStringList>()>& names) {
  QTreeWidgetItem* folder = Folder(folderText);
  if (!folder) return;
  // takeChildren hands the items over to the caller, so they have to be deleted here. The names
  // are read afterwards, so an error in reading them leaves the folder empty.
  qDeleteAll(folder->takeChildren());
  std::unique_ptr<TStringList> list = names();
  const QIcon icon = FImages.value(std::string_view(folderText) == "Tables" ? ImgTable : ImgView);
  for (int i = 0; i < list->Count(); ++i) {
    auto* item = new QTreeWidgetItem(folder, QStringList(QString::fromStdString((*list)[i])));
    item->setIcon(0, icon);
  }
  FTree->topLevelItem(0)->setExpanded(true);
  folder->setExpanded(true);
}

void TDBObjectView::ReloadSchemas() {
  if (!FDictionary->HasSchemas()) return;
  const QString shown = FSchemaCombo->currentText();
  // Read before the combo is cleared, so that an error leaves the old list standing.
  std::unique_ptr<TStringList> schemas = FDictionary->GetSchemas();
  FFillingSchemas = true;
  FSchemaCombo->clear();
  for (int i = 0; i < schemas->Count(); ++i) FSchemaCombo->addItem(QString::fromStdString((*schemas)[i]));
  // With "sales" shown, it is selected again if still listed. If it has gone and the default is
  // "main", "main" is taken, and if that is missing too, the first entry. An empty list keeps -1.
  int index = FSchemaCombo->findText(shown);
  if (index < 0) index = FSchemaCombo->findText(QString::fromStdString(FDictionary->GetDefaultSchema()));
  if (index < 0 && FSchemaCombo->count() > 0) index = 0;
  FSchemaCombo->setCurrentIndex(index);
  FFillingSchemas = false;
  // The connection is switched only when the schema really changed, and not to an empty name when
  // the list is empty.
  if (FSchemaCombo->currentText() != shown && index >= 0) ShowSchema();
}

void TDBObjectView::ShowSchema() {
  if (QTreeWidgetItem* root = FTree->topLevelItem(0)) root->setText(0, FSchemaCombo->currentText());
  FDatabase->GetLogon()->SetDatabase(SchemaText());
  FCurrentSchema = SchemaText();
}

void TDBObjectView::Refresh() {
  // The catalog signal stays connected after Clear, so a refresh can arrive while nothing is
  // bound.
  if (!FDictionary) return;
  ReloadSchemas();
  RefreshObjects();
}

void TDBObjectView::RefreshObjects() {
  if (!FDictionary) return;
  FTree->setCursor(Qt::WaitCursor);
  // The destructor gives the cursor back even when reading the names throws.
  struct TRestore {
    QTreeWidget* Tree;
    ~TRestore() { Tree->unsetCursor(); }
  } restore{FTree};
  // Empty for a database without schemas, because its combo stays empty.
  const std::string schema = SchemaText();
  FillFolder("Tables", [&] { return FDictionary->GetTables(schema); });
  FillFolder("Views", [&] { return FDictionary->GetViews(schema); });
  FTree->viewport()->update();
}

void TDBObjectView::Clear() {
  FFillingSchemas = true;
  FSchemaCombo->clear();
  FFillingSchemas = false;
  FTree->clear();
  // The items do not exist until the first Bind.
  for (QAction* item : FItems)
    if (item) item->setEnabled(false);
  FCurrentTable.clear();
  // Unbound: nothing refreshes from a database that is gone.
  FDatabase = nullptr;
  FDictionary = nullptr;
}

std::string TDBObjectView::SchemaText() const { return FSchemaCombo->currentText().toStdString(); }

std::string TDBObjectView::GetSelectedObjectName() const {
  QTreeWidgetItem* item = FTree->currentItem();
  // Only an item with a parent and a grandparent is an object: in database, "Tables", "orders"
  // that is "orders", while the root and the two folders give an empty name.
  if (!item || !item->parent() || !item->parent()->parent()) return {};
  return item->text(0).toStdString();
}

std::string TDBObjectView::GetSelectedTable() const {
  QTreeWidgetItem* item = FTree->currentItem();
  if (!item || !item->parent() || !item->parent()->parent() || item->parent()->text(0) != "Tables") return {};
  return item->text(0).toStdString();
}

void TDBObjectView::SchemaChanged() {
  if (!FDatabase) return;
  ShowSchema();
  RefreshObjects();
}

void TDBObjectView::SelectionChanged() {
  const std::string table = GetSelectedTable();
  // The five items are made together, so testing one covers the other.
  if (DropTableItem()) {
    DropTableItem()->setEnabled(!table.empty());
    ViewStructItem()->setEnabled(!table.empty());
  }
  FCurrentTable = table;
}

void TDBObjectView::CallViewData() {
  // Calling an empty std::function would throw.
  if (FViewData) FViewData();
}

void TDBObjectView::CreateTable() {
  if (!FDatabase) return;
  {
    // The inner block destroys the creator before the tree is reloaded.
    TNewTableCreator creator(FDatabase);
    creator.Execute();
  }
  Refresh();
}

void TDBObjectView::DropTable() {
  const std::string name = GetSelectedTable();
  // This also covers the unbound state: Clear empties the tree, so no table can be selected while
  // FDictionary is null.
  if (name.empty()) {
    TInteraction::Current().ShowMessage("Please select a table.");
    return;
  }
  if (!TInteraction::Current().AskOkCancel(QString::fromStdString("Drop table " + name + "?"))) return;
  // An error leaves before Refresh, so the tree goes on showing the table.
  FSqlExecutor->Execute(FDictionary->GetDropTableSql(SchemaText(), name));
  Refresh();
}

void TDBObjectView::ViewTableStruct() {
  const std::string name = GetSelectedTable();
  if (name.empty()) {
    TInteraction::Current().ShowMessage("Please select a table.");
    return;
  }
  std::unique_ptr<TTableInfo> definition = FDictionary->GetTableInfo(SchemaText(), name);
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(FDatabase->GetDBTypeName());
  if (!creator) {
    TInteraction::Current().ShowMessage(
        QString::fromStdString("Table structures of " + FDatabase->GetDBTypeName() + " can not be shown."));
    return;
  }
  // The creator and the definition are destroyed when this method returns, so the hook must be
  // done with them by then.
  if (MainHooks().ShowTableStruct) MainHooks().ShowTableStruct(creator.get(), FDictionary, *definition);
}
