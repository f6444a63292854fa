// Shows what a table destination holds after a run: the start of the SQL
// file, or the table's rows in a data-view window. The run page's View.
#pragma once

#include <functional>
#include <string>

#include "UWizardPageMakers.h"

class TDBObjectFactory;
class TDestOptions;

class TTableDestDataViewer : public TWizardPageObject {
public:
  // The data-view window: caption, the database it runs on and the query.
  // The interface installs it; unset, View of a table does nothing.
  using TTableView =
      std::function<void(const std::string& caption, TDBObjectFactory* database, const std::string& sql)>;
  static TTableView& TableView();

  // An SQL-file destination: its first 1000 lines in the text viewer;
  // otherwise the window captioned "Table " + table name running "select *
  // from " + the full table name on the destination database.
  void View(TDestOptions& options);
};
