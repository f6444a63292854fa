#include "UTableDestDataViewer.h"

#include "ConvertFileUtils.h"
#include "UAppSlots.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UTableDestOptions.h"

TTableDestDataViewer::TTableView& TTableDestDataViewer::TableView() {
  static TTableView view;
  return view;
}

void TTableDestDataViewer::View(TDestOptions& options) {
  auto& table = dynamic_cast<TTableDestOptions&>(options);
  if (table.IsSaveToSqlFile()) {
    ShowFileInViewer(table.GetSaveToSqlFile(), 1000);
    return;
  }
  TDBObjectFactory* database = TAppSlots::DestDBObjectFactory();
  if (!database || !TableView()) return;
  const std::string sql = database->GetDictionary()->GetSelectAllSql(table.GetSchema(), table.GetTable());
  TableView()("Table " + table.GetTable(), database, sql);
}
