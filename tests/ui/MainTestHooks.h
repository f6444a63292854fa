// The hooks of the interface tests: every layer's hooks set aside for one
// test, the interface's own hooks as the program installs them, and the
// parts of the interface the main window opens elsewhere, answered by the
// tests: a small SQL window that records what it was asked, and the wizard
// hooks recording their calls.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <string>
#include <vector>

#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UDBConvertObjectFactory.h"
#include "UInterface.h"
#include "UMainHooks.h"
#include "UMysqlWriter.h"
#include "UQueryWindow.h"
#include "UTabulon.h"
#include "UTextFileModels.h"
#include "UTextHooks.h"

// Every layer's hooks blank while it lives; whatever a test sets in them
// goes with it. The test runner holds one around every test.
struct TScopedHooksOfEveryLayer {
  TScopedTextHooks Text;
  TScopedAppHooks App;
  TScopedAppSlots Slots;
  TScopedMainHooks Main;
};

// The interface's hooks as the program installs them at start (dialogs,
// viewers, questions, wizards), over blank sets of every layer, for one
// test.
class TInterfaceHooksScope : public TScopedHooksOfEveryLayer {
public:
  explicit TInterfaceHooksScope(const std::string& title = "Tabulon") {
    static int argc = 1;
    static char name[] = "tabulon";
    static char* argv[] = {name, nullptr};
    InstallInterfaceHooks(argc, argv, title);
  }
};

// What the program's main routine sets up around the main window, into the
// hooks the test runner blanks for each test: the interface's hooks, the
// text-file models, the database writers and date parsers. An error that
// would open the error report goes to errors; no start-task dialog opens.
inline void InstallProgramObjects(std::vector<std::string>& errors) {
  static int argc = 1;
  static char name[] = "tabulon";
  static char* argv[] = {name, nullptr};
  InstallInterfaceHooks(argc, argv, TTabulon::DisplayName);
  RegisterTextFileModels();
  RegisterDatabaseWriters();
  AppHooks().DateFormatParserFactory = &TDBConvertObjectFactory::CreateDateFormatParser;
  AppHooks().ShowExceptionReport = [&errors](const std::string& message) { errors.push_back(message); };
  MainHooks().StartTask = [] { return std::string(); };
}

class TFakeQueryWindow : public QPlainTextEdit, public TQueryWindow {
public:
  explicit TFakeQueryWindow(QWidget* parent) : QPlainTextEdit(parent) { setObjectName("FakeSqlForm"); }
  QWidget* Widget() override { return this; }
  void SetConnection(TDBObjectFactory* database) override { Database = database; }
  void LoadSqlFile(const std::string& fileName) override { LoadedFile = fileName; }
  void SetSql(const std::string& sql) override { setPlainText(QString::fromStdString(sql)); }
  void RunSql() override { ++Runs; }
  void SetCatalogChangedHandler(std::function<void()> handler) override { CatalogChanged = std::move(handler); }
  void SetCloseLaterHandler(std::function<void()> handler) override { CloseLater = std::move(handler); }
  TDBObjectFactory* Database = nullptr;
  std::function<void()> CatalogChanged;
  std::function<void()> CloseLater;
  std::string LoadedFile;
  int Runs = 0;
};

// Installs recording hooks for its lifetime, over a blank set of the
// interface's hooks.
class TMainHooksScope {
public:
  TMainHooksScope() {
    FHooks->RunWizard = [this](const std::string& type, const std::string& store, QWidget*) {
      Calls << QString::fromStdString("wizard " + type + " " + store);
    };
    FHooks->RunWizardWithSession = [this](const std::string& file, const std::string& type, QWidget*) {
      Calls << QString::fromStdString("session " + type + " " + file);
    };
    FHooks->SelectSourceKind = [this](std::string& kind) {
      kind = SourceKind;
      return SourceKindConfirmed;
    };
    FHooks->NewQueryWindow = [this](QWidget* parent) -> TQueryWindow* {
      LastWindow = new TFakeQueryWindow(parent);
      return LastWindow;
    };
  }

private:
  TScopedMainHooks FHooks;

public:
  QStringList Calls;
  std::string SourceKind = "Url";
  bool SourceKindConfirmed = true;
  TFakeQueryWindow* LastWindow = nullptr;
};
