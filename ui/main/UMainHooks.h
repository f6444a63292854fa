// What the main window and the other parts of the interface open of each
// other: the wizards, the source-kind choice, SQL query windows, the
// batch-file dialog, the read-only table-structure dialog, the start-task
// dialog and the table data viewer. They are set when the interface starts;
// tests answer them.
#pragma once

#include <functional>
#include <string>

#include "UScopedHooks.h"

class QWidget;
class TDBDictionary;
class TDBObjectFactory;
class TQueryWindow;
class TTableCreator;
class TTableInfo;

struct TMainHooks {
  // Runs the wizard of a convert type ("TxtToTable", "TxtSetToTable") with
  // the source store type ("File", "Url"; empty: the type's default),
  // modally over owner. Unset: "NewWizard Error" is raised.
  std::function<void(const std::string& convertType, const std::string& sourceStoreType, QWidget* owner)> RunWizard;
  // Loads a session file into the wizard of a convert type.
  std::function<void(const std::string& sessionFile, const std::string& convertType, QWidget* owner)>
      RunWizardWithSession;
  // The source-kind choice before "Import From File": true when confirmed,
  // with "File" or "Url". Unset: "File" without asking.
  std::function<bool(std::string& sourceKind)> SelectSourceKind;
  // A new SQL window inside parent. Unset (or null): the tab cannot open.
  std::function<TQueryWindow*(QWidget* parent)> NewQueryWindow;
  // The batch-file dialog, modal.
  std::function<void()> ShowBatchFileDialog;
  // The create-table dialog, read-only, showing a table's definition.
  std::function<void(TTableCreator* creator, TDBDictionary* dictionary, const TTableInfo& definition)>
      ShowTableStruct;
  // The start-task dialog in TDialogFactory's place: answers the task
  // string. Unset: TDialogFactory shows its own modal dialog.
  std::function<std::string()> StartTask;
  // The data-view window of TTableDestDataViewer: caption, the database it
  // runs on and the query. Unset: View of a table does nothing.
  std::function<void(const std::string& caption, TDBObjectFactory* database, const std::string& sql)>
      ShowTableData;
};

// The program's one set.
TMainHooks& MainHooks();

// A blank set for a test's lifetime; the previous set comes back after it.
using TScopedMainHooks = TScopedHooks<TMainHooks, &MainHooks>;
