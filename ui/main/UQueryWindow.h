// An SQL query window as the main window's query tabs use it. The SQL
// window implements it; the main window makes one through
// TMainHooks::NewQueryWindow for each new tab.
#pragma once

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
};
