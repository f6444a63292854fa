// The database tree at the left of the main window: the connected database
// with its tables and views, the schema choice above it, and the tree's
// popup commands (refresh, create, drop, structure, data). It drives
// widgets the main window owns.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

class TDBObjectView : public QObject {
  Q_OBJECT
public:
  // images: database, tables folder, views folder, table, view.
  TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QList<QIcon> images,
                QMenu* popup, std::function<void()> viewData);
  ~TDBObjectView() override;

  void Bind(TDBObjectFactory* database);
  // Empties the schema list and the tree; the popup items are disabled.
  void Clear();
  // Reloads the schema list and the tables and views of the schema shown.
  // When that schema has gone, the default schema (else the first) is shown
  // and the connection switched to it. Also runs, while bound, when the
  // program made a table elsewhere (TCatalogEvents).
  void Refresh();
  // The selected table (level 2 under "Tables"), else empty.
  std::string GetSelectedTable() const;
  // The selected table or view, else empty.
  std::string GetSelectedObjectName() const;

  void CreateTable();
  // Asks first; drops through the dialect's quoted name.
  void DropTable();
  void ViewTableStruct();

  // The schema and table the user works on.
  const std::string& CurrentSchema() const { return FCurrentSchema; }
  const std::string& CurrentTable() const { return FCurrentTable; }

  QAction* RefreshItem() const { return FItems[0]; }
  QAction* CreateTableItem() const { return FItems[1]; }
  QAction* DropTableItem() const { return FItems[2]; }
  QAction* ViewStructItem() const { return FItems[3]; }
  QAction* ViewDataItem() const { return FItems[4]; }

private:
  void FillSchemas();
  // The schema list again, the schema shown kept when it is still there.
  void ReloadSchemas();
  // The tables and views of the schema shown.
  void RefreshObjects();
  // The tree's root and the connection follow the schema shown.
  void ShowSchema();
  void BuildTree();
  void CreateMenuItems();
  void FillFolder(const char* folder, const std::function<std::unique_ptr<class TStringList>()>& names);
  QTreeWidgetItem* Folder(const char* text) const;
  void SchemaChanged();
  void SelectionChanged();
  void CallViewData();
  std::string SchemaText() const;

  QTreeWidget* FTree;
  QLabel* FSchemaLabel;
  QComboBox* FSchemaCombo;
  QList<QIcon> FImages;
  QMenu* FPopup;
  std::function<void()> FViewData;
  TDBObjectFactory* FDatabase = nullptr;
  TDBDictionary* FDictionary = nullptr;
  std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
  QAction* FItems[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  bool FSignalsBound = false;
  bool FFillingSchemas = false;
  std::string FCurrentSchema;
  std::string FCurrentTable;
};
