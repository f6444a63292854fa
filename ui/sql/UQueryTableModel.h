// The table model of a data grid over a TQueryDataSet: the view fetches the
// next block of rows when it scrolls to the end of those it has, and a cell
// typed into becomes a change of the data set (cached until Post).
#pragma once

#include <QAbstractTableModel>

class TQueryDataSet;

class TQueryTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TQueryTableModel(TQueryDataSet* dataSet, QObject* parent = nullptr);
  ~TQueryTableModel() override;

  TQueryDataSet* DataSet() const { return FDataSet; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

private:
  void DataSetEvent(int event, qint64 row);

  TQueryDataSet* FDataSet;
  int FListener = 0;
  int FRows = 0;
  int FColumns = 0;
};
