// An SQL query window as the main window's query tabs use it. The SQL
// window implements it; the main window makes one through
// TMainHooks::NewQueryWindow for each new tab.
#pragma once

#include <functional>
#include <string>

class QWidget;
class TDBObjectFactory;

class TQueryWindow {
public:
  virtual ~TQueryWindow() = default;
  // The window's widget (owned by the tab it was made in).
  virtual QWidget* Widget() = 0;
  // Binds the window to a database side.
  virtual void SetConnection(TDBObjectFactory* database) = 0;
  virtual void LoadSqlFile(const std::string& fileName) = 0;
  virtual void SetSql(const std::string& sql) = 0;
  // Runs the editor's statement.
  virtual void RunSql() = 0;
  // Called after a run whose statements created, dropped, renamed or
  // altered a schema or table, so that lists of them can be read again.
  virtual void SetCatalogChangedHandler(std::function<void()> handler) = 0;
  // A window asked to close while its script ran refuses, stops the script
  // after the statement under way and, once it has unwound, calls this
  // handler from the message loop so that its owner closes it then.
  virtual void SetCloseLaterHandler(std::function<void()> handler) = 0;
};
