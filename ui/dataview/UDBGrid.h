// A data grid over a TQueryDataSet: rows are fetched as the grid scrolls,
// the grid's current row is the data set's current record and back, and
// columns are sized to their content up to a cap.
#pragma once

#include <QTableView>

class TQueryDataSet;
class TQueryTableModel;

class TDBGrid : public QTableView {
  Q_OBJECT
public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetDataSet(TQueryDataSet* dataSet);
  TQueryDataSet* DataSet() const { return FDataSet; }
  TQueryTableModel* Model() const { return FModel; }
  // Columns to their content, none wider than maxWidth pixels.
  void FitColumns(int maxWidth);
  // The data set's field of the current column (-1 when none).
  int SelectedField() const;

signals:
  // A cell was clicked: its column's field index.
  void CellClicked(int field);

private:
  void Scrolled(long long row);

  TQueryDataSet* FDataSet = nullptr;
  TQueryTableModel* FModel = nullptr;
  int FListener = 0;
  bool FSyncing = false;
};
