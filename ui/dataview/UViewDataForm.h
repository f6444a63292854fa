// "View Data": a modal window that runs one SELECT and shows its rows in a
// grid with a navigator and the record count. The data viewer of a
// destination table opens it on "select * from" the table.
#pragma once

#include <QDialog>
#include <string>

#include "UQueryDataSet.h"

class QLabel;
class QPushButton;
class TDBGrid;
class TDBNavigator;
class TDBObjectFactory;

class TViewDataForm : public QDialog {
  Q_OBJECT
public:
  // Centred on parent (the main form).
  explicit TViewDataForm(QWidget* parent = nullptr);
  ~TViewDataForm() override;

  // Keeps the factory (not owned); the query uses its connection and
  // fetches its rows as the grid needs them.
  void SetConnection(TDBObjectFactory* factory);
  // Runs sql, shows the rows modally and closes the query again: the record
  // count when the dictionary can count the SQL, columns at most 300 pixels.
  // The query's error leaves it. Always true.
  bool OpenSql(const std::string& sql);
  // The rows of a table of that side (schema may be empty).
  static bool ViewTable(QWidget* parent, TDBObjectFactory* factory, const std::string& schema,
                        const std::string& table, const QString& caption = QString());

  // Runs sql and fills the window without showing it (OpenSql shows it).
  void ShowRows(const std::string& sql);
  TQueryDataSet& Query() { return qrySql; }

  TDBNavigator* dbnvgr1;
  QLabel* txtCount;
  QPushButton* btnClose;
  TDBGrid* grdData;

private:
  TQueryDataSet qrySql;
  TDBObjectFactory* FFactory = nullptr;
};
