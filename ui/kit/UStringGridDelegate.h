// How a TStringGrid edits and paints its cells by column kind: a drop-down
// list for pick-list columns, a push button for button columns.
#pragma once

#include <QStyledItemDelegate>

class TStringGrid;

class TStringGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TStringGridDelegate(TStringGrid* grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  TStringGrid* FGrid;
};
