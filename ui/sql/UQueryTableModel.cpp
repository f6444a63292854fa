/*
 * Presents a TQueryDataSet to a Qt view as a table and passes typed values back to it. The model
 * keeps its own row and column counts, which after construction change only in DataSetEvent,
 * between the begin and end calls Qt requires. fetchMore merely asks the data set for rows; they
 * appear in the model when a RowsAdded event arrives.
 */
#include "UQueryTableModel.h"

#include <QBrush>
#include <QColor>

#include "UGuardedSlot.h"
#include "UQueryDataSet.h"
#include "UDBKindUtils.h"
#include "USysUtils.h"

namespace {
// A grid shows at most this many characters of one value.
constexpr int64_t kShownChars = 1000;
}  // namespace

TQueryTableModel::TQueryTableModel(TQueryDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), FDataSet(dataSet) {
  // The listener captures this, so the destructor has to remove it. The data set must therefore
  // outlive the model.
  FListener = FDataSet->AddListener(
      [this](TQueryDataSet::TEvent e, int64_t row) { DataSetEvent(static_cast<int>(e), row); });
  // Qt counts rows in int, so a larger 64-bit row count is capped at INT32_MAX.
  FRows = static_cast<int>(std::min<int64_t>(FDataSet->RowCount(), INT32_MAX));
  FColumns = FDataSet->FieldCount();
}

TQueryTableModel::~TQueryTableModel() { FDataSet->RemoveListener(FListener); }

// The event arrives as an int because the header only forward-declares TQueryDataSet and cannot
// name its nested enum.
void TQueryTableModel::DataSetEvent(int event, qint64 row) {
  using E = TQueryDataSet::TEvent;
  switch (static_cast<E>(event)) {
    case E::Opened:
    case E::Closed:
      beginResetModel();
      FRows = static_cast<int>(std::min<int64_t>(FDataSet->RowCount(), INT32_MAX));
      FColumns = FDataSet->FieldCount();
      endResetModel();
      break;
    case E::RowsAdded: {
      const int rows = static_cast<int>(std::min<int64_t>(FDataSet->RowCount(), INT32_MAX));
      // Only growth is announced. With 500 rows known and 800 in the data set, rows 500 to 799 are
      // inserted.
      if (rows > FRows) {
        beginInsertRows(QModelIndex(), FRows, rows - 1);
        FRows = rows;
        endInsertRows();
      }
      break;
    }
    case E::RecordChanged:
      // A row the view has not been told about yet is ignored, as no valid index exists for it.
      if (row >= 0 && row < FRows && FColumns > 0)
        emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), FColumns - 1));
      break;
    case E::DataChanged:
      if (FRows > 0 && FColumns > 0) emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
      break;
    case E::Scrolled: break;
  }
}

// Cells of a table have no children, so any valid parent gives 0 here and in columnCount.
int TQueryTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TQueryTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColumns; }

QVariant TQueryTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns) return {};
  const int c = index.column();
  const TFieldType type = FDataSet->Field(c).DataType;
  switch (role) {
    case Qt::DisplayRole: {
      // Tested before the type, so a null binary value shows as an empty cell and not as "(BLOB)".
      if (FDataSet->IsNull(index.row(), c)) return QString();
      if (IsBinaryLobFieldType(type)) return QStringLiteral("(BLOB)");
      if (type == TFieldType::ftMemo || type == TFieldType::ftWideMemo) {
        std::string_view v = FDataSet->Value(index.row(), c);
        return QString::fromUtf8(v.data(), static_cast<qsizetype>(std::min<int64_t>(static_cast<int64_t>(v.size()), kShownChars)));
      }
      return QString::fromStdString(FDataSet->DisplayText(index.row(), c));
    }
    case Qt::EditRole: {
      // Editing gets the whole value. If it got the shortened memo text of the display role,
      // saving an edit would lose the rest.
      std::string_view v = FDataSet->Value(index.row(), c);
      return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    }
    case Qt::TextAlignmentRole:
      return IsNumericFieldType(type) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
  }
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section < FColumns ? QString::fromStdString(FDataSet->Field(section).Name) : QVariant();
  // Row numbers start at 1 for the user, while sections start at 0.
  return section + 1;
}

Qt::ItemFlags TQueryTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && FDataSet->CanModify() && !IsBinaryLobFieldType(FDataSet->Field(index.column()).DataType))
    f |= Qt::ItemIsEditable;
  return f;
}

bool TQueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !FDataSet->CanModify()) return false;
  const QByteArray text = value.toString().toUtf8();
  std::string newValue(text.constData(), static_cast<size_t>(text.size()));
  // Entering the same value again makes no change in the data set.
  if (FDataSet->CellValue(index.row(), index.column()) == newValue) return false;
  bool done = false;
  GuardedCall([&] {
    FDataSet->SetCell(index.row(), index.column(), std::move(newValue));
    // Reached only when SetCell did not throw, so a refused value is reported to the view as
    // false.
    done = true;
  });
  return done;
}

bool TQueryTableModel::canFetchMore(const QModelIndex& parent) const {
  // At INT32_MAX rows the model is full, and asking for more could never add a row.
  return !parent.isValid() && FDataSet->Active() && !FDataSet->AllFetched() && FRows < INT32_MAX;
}

void TQueryTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  // Called by the view: a lost connection must not leave through Qt.
  GuardedCall([this] { FDataSet->FetchMore(FDataSet->FetchRows()); });
}
