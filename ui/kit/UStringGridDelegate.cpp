/*
 * Gives a grid column the editor and the look of its kind, asking the grid for the kind by model
 * column. In a pick-list column setEditorData carries the cell text into an editable combo box and
 * setModelData carries it back; a button column is drawn as a push button, and a left release on
 * it becomes the grid's ButtonClicked signal. Other kinds fall through to QStyledItemDelegate.
 */
#include "UStringGridDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>

#include "UGuardedSlot.h"
#include "UStringGrid.h"

TStringGridDelegate::TStringGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

QWidget* TStringGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  if (FGrid->ColumnKind(index.column()) != TStringGrid::TColumnKind::PickList)
    return QStyledItemDelegate::createEditor(parent, option, index);
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->addItems(FGrid->ColumnPickList(index.column()));
  return box;
}

void TStringGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The editor's own type picks the branch, so this has to match what createEditor built.
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    box->setCurrentText(index.data(Qt::EditRole).toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TStringGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, box->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void TStringGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  if (FGrid->ColumnKind(index.column()) != TStringGrid::TColumnKind::Button) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionButton button;
  // One pixel stays free on each side: an 80 by 20 cell gets a 78 by 18 button.
  button.rect = option.rect.adjusted(1, 1, -1, -1);
  button.text = index.data(Qt::DisplayRole).toString();
  // Only the enabled bit is taken from the cell, so a selected cell doesn't change how its button
  // looks.
  button.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
  button.palette = option.palette;
  button.fontMetrics = option.fontMetrics;
  // The option may carry no widget; the application's style then draws the button.
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

bool TStringGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (FGrid->ColumnKind(index.column()) == TStringGrid::TColumnKind::Button &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
      // The signal counts in grid cells, fixed ones included: with one fixed column, model column
      // 2 in row 0 is reported as column 3, row 1.
      const int col = index.column() + FGrid->FixedCols();
      const int row = index.row() + 1;
      GuardedCall([&] { emit FGrid->ButtonClicked(col, row); });
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}
