/*
 * Picks the view by where the destination saves: the file viewer for an SQL file, otherwise a
 * query built by the destination database's dictionary.
 */
#include "UTableDestDataViewer.h"

#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UMainHooks.h"
#include "UTableDestOptions.h"

void TTableDestDataViewer::View(TDestOptions& options) {
  // Any other kind of destination makes this reference cast throw std::bad_cast.
  auto& table = dynamic_cast<TTableDestOptions&>(options);
  if (table.IsSaveToSqlFile()) {
    ShowFileInViewer(table.GetSaveToSqlFile(), 1000);
    return;
  }
  TDBObjectFactory* database = AppSlots().DestDBObjectFactory;
  const auto& show = MainHooks().ShowTableData;
  if (!database || !show) return;
  const std::string sql = database->GetDictionary()->GetSelectAllSql(table.GetSchema(), table.GetTable());
  show("Table " + table.GetTable(), database, sql);
}
