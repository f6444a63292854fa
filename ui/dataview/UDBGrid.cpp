/*
 * Keeps a table view's current cell and a data set's current record in step, in both directions.
 * SetDataSet builds a model over the data set and installs two hooks: a listener that moves the
 * cell when the data set opens or scrolls, and a selection handler that moves the data set when
 * another row becomes current. Both hooks share FSyncing, so a move begun on one side is not sent
 * back by the other.
 */
#include "UDBGrid.h"

#include <QHeaderView>

#include "UGuardedSlot.h"
#include "UQueryDataSet.h"
#include "UQueryTableModel.h"

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("TDBGrid");
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  connect(this, &QTableView::clicked, this, Guarded([this](const QModelIndex& i) {
            if (i.isValid()) emit CellClicked(i.column());
          }));
}

TDBGrid::~TDBGrid() {
  // The listener captures this, so it must go before the grid does; a data set still set here must
  // therefore be alive.
  if (FDataSet) FDataSet->RemoveListener(FListener);
  setModel(nullptr);
  delete FModel;
}

void TDBGrid::SetDataSet(TQueryDataSet* dataSet) {
  if (FDataSet) FDataSet->RemoveListener(FListener);
  setModel(nullptr);
  delete FModel;
  FModel = nullptr;
  FDataSet = dataSet;
  if (!FDataSet) return;
  FModel = new TQueryTableModel(FDataSet, this);
  setModel(FModel);
  FListener = FDataSet->AddListener([this](TQueryDataSet::TEvent e, int64_t row) {
    if (e == TQueryDataSet::TEvent::Scrolled || e == TQueryDataSet::TEvent::Opened) Scrolled(row);
  });
  // Connected after setModel, because the view gets a new selection model with each model.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          Guarded([this](const QModelIndex& current) {
            if (FSyncing || !current.isValid() || !FDataSet) return;
            FSyncing = true;
            try {
              FDataSet->MoveTo(current.row());
            } catch (...) {
              // Without this reset a failed move would leave the grid ignoring both directions
              // from then on.
              FSyncing = false;
              throw;
            }
            FSyncing = false;
          }));
}

void TDBGrid::Scrolled(long long row) {
  if (FSyncing || !FModel || row < 0 || row >= FModel->rowCount()) return;
  FSyncing = true;
  // The column is kept: from column 3, a scroll to row 7 selects cell (7, 3). With no current cell
  // it is column 0.
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  setCurrentIndex(FModel->index(static_cast<int>(row), column));
  FSyncing = false;
}

void TDBGrid::FitColumns(int maxWidth) {
  if (!FModel) return;
  resizeColumnsToContents();
  for (int c = 0; c < FModel->columnCount(); ++c)
    if (columnWidth(c) > maxWidth) setColumnWidth(c, maxWidth);
}

int TDBGrid::SelectedField() const { return currentIndex().isValid() ? currentIndex().column() : -1; }
