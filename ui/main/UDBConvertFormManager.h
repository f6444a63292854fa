// The main window's form manager for SQL query tabs: each opens an SQL
// window in a new tab, bound to the database side (the source side when the
// application has one, else the destination).
#pragma once

#include <functional>
#include <string>

#include "UConvertFormManager.h"

class TQueryWindow;

class TDBConvertFormManager : public TConvertFormManager {
public:
  using TConvertFormManager::TConvertFormManager;

  // An empty query tab captioned "Query".
  TQueryWindow* NewQuery();
  // A tab captioned with the file's name, the file's text in the editor.
  TQueryWindow* OpenSqlFile(const std::string& fileName);
  // A tab captioned with the SQL text, which runs at once.
  TQueryWindow* OpenQuery(const std::string& sql);
  // Given to every SQL window made afterwards: called after a run that
  // created, dropped or renamed a schema or table.
  void SetCatalogChangedHandler(std::function<void()> handler) { FCatalogChanged = std::move(handler); }

private:
  // Null when the tab could not be made (the pager reported it).
  TQueryWindow* AddQueryForm(const std::string& caption);

  std::function<void()> FCatalogChanged;
};
