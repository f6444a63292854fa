// What the main window opens of other parts of the interface: the wizards,
// the source-kind choice, SQL query windows, the batch-file dialog and the
// read-only table-structure dialog. They are set when the interface starts;
// tests answer them.
#pragma once

#include <functional>
#include <string>

class QWidget;
class TDBDictionary;
class TQueryWindow;
class TTableCreator;
class TTableInfo;

struct TMainHooks {
  // Runs the wizard of a convert type ("TxtToTable", "TxtSetToTable") with
  // the source store type ("File", "Url"; empty: the type's default),
  // modally over owner. Unset: "NewWizard Error" is raised.
  using TRunWizard = std::function<void(const std::string& convertType, const std::string& sourceStoreType,
                                        QWidget* owner)>;
  static TRunWizard& RunWizard();
  // Loads a session file into the wizard of a convert type.
  using TRunWizardWithSession =
      std::function<void(const std::string& sessionFile, const std::string& convertType, QWidget* owner)>;
  static TRunWizardWithSession& RunWizardWithSession();
  // The source-kind choice before "Import From File": true when confirmed,
  // with "File" or "Url". Unset: "File" without asking.
  static std::function<bool(std::string& sourceKind)>& SelectSourceKind();
  // A new SQL window inside parent. Unset (or null): the tab cannot open.
  static std::function<TQueryWindow*(QWidget* parent)>& NewQueryWindow();
  // The batch-file dialog, modal.
  static std::function<void()>& ShowBatchFileDialog();
  // The create-table dialog, read-only, showing a table's definition.
  using TShowTableStruct =
      std::function<void(TTableCreator* creator, TDBDictionary* dictionary, const TTableInfo& definition)>;
  static TShowTableStruct& ShowTableStruct();
};
