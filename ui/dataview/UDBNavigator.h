// The navigator bar of a data grid: first, prior, next and last record,
// post and cancel of the record's changes, refresh. Clicked tells which
// button was pressed after the bar did its own part.
#pragma once

#include <QWidget>

class QToolButton;
class TQueryDataSet;

class TDBNavigator : public QWidget {
  Q_OBJECT
public:
  enum TButton { nbFirst, nbPrior, nbNext, nbLast, nbPost, nbCancel, nbRefresh, nbCount };

  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  void SetDataSet(TQueryDataSet* dataSet);
  TQueryDataSet* DataSet() const { return FDataSet; }
  QToolButton* Button(TButton b) const { return FButtons[b]; }
  // Enables the buttons by the data set's position and pending changes.
  void UpdateButtons();
  // What the button does, then Clicked.
  void Click(TButton b);

signals:
  void Clicked(int button);

private:
  TQueryDataSet* FDataSet = nullptr;
  int FListener = 0;
  QToolButton* FButtons[nbCount];
};
