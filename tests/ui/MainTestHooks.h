// The parts of the interface the main window opens elsewhere, answered by
// the tests: a small SQL window that records what it was asked, and the
// wizard hooks recording their calls.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <string>

#include "UMainHooks.h"
#include "UQueryWindow.h"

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

// Installs recording hooks for its lifetime.
class TMainHooksScope {
public:
  TMainHooksScope() {
    TMainHooks::RunWizard() = [this](const std::string& type, const std::string& store, QWidget*) {
      Calls << QString::fromStdString("wizard " + type + " " + store);
    };
    TMainHooks::RunWizardWithSession() = [this](const std::string& file, const std::string& type, QWidget*) {
      Calls << QString::fromStdString("session " + type + " " + file);
    };
    TMainHooks::SelectSourceKind() = [this](std::string& kind) {
      kind = SourceKind;
      return SourceKindConfirmed;
    };
    TMainHooks::NewQueryWindow() = [this](QWidget* parent) -> TQueryWindow* {
      LastWindow = new TFakeQueryWindow(parent);
      return LastWindow;
    };
  }
  ~TMainHooksScope() {
    TMainHooks::RunWizard() = nullptr;
    TMainHooks::RunWizardWithSession() = nullptr;
    TMainHooks::SelectSourceKind() = nullptr;
    TMainHooks::NewQueryWindow() = nullptr;
  }
  QStringList Calls;
  std::string SourceKind = "Url";
  bool SourceKindConfirmed = true;
  TFakeQueryWindow* LastWindow = nullptr;
};
