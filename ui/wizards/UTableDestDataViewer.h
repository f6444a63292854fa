// Shows what a table destination holds after a run: the start of the SQL
// file, or the table's rows in a data-view window. The run page's View.
#pragma once

#include <string>

#include "UWizardPageMakers.h"

class TDBObjectFactory;
class TDestOptions;

class TTableDestDataViewer : public TWizardPageObject {
public:
  // An SQL-file destination: its first 1000 lines in the text viewer;
  // otherwise the window captioned "Table " + table name running "select *
  // from " + the full table name on the destination database
  // (MainHooks().ShowTableData; unset, nothing is shown).
  void View(TDestOptions& options);
};
