// The window of a field editor: the pages of the field's value in a page
// control, Prior / Next through the records, and the "Save Changes?"
// question before a change would be lost.
#pragma once

#include <QDialog>

class QAction;
class QTabWidget;
class QToolButton;
class TDBViewForm;
class TDBViewFormSelector;
class TFieldDataLink;

class TFieldEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TFieldEditForm(QWidget* parent = nullptr);

  virtual void SetDataLink(TFieldDataLink* link) { FDataLink = link; }
  TFieldDataLink* DataLink() const { return FDataLink; }
  // Gives the selector the page control and lets it make the pages.
  void SetViewFormSelector(TDBViewFormSelector* selector);
  TDBViewFormSelector* ViewFormSelector() const { return FSelector; }
  TDBViewForm* CurrentPage() const;

  // When the data link reports a modification: "Save Changes?" (title
  // "Save"); Yes posts the record, No cancels its edit.
  void AskSaveChanges();
  // 1-based record number shown.
  int64_t RecordNumber() const { return FRecNo; }

  QTabWidget* pgcData;
  QAction* actPrior;
  QAction* actNext;

protected:
  void showEvent(QShowEvent* event) override;
  // The search items and buttons that follow the page's actions.
  void SetSearchItems(QAction* find, QAction* findNext, QAction* replace, QToolButton* findButton,
                      QToolButton* findNextButton, QToolButton* replaceButton);
  // Binds the current page again and updates caption, record and actions.
  void BindCurrentPage();
  virtual void RecordShown() {}

private:
  void FormShow();
  void MoveBy(int step);
  void PageChanged(int index);
  void UpdateNavigation();

  QAction* FSearchItems[3] = {nullptr, nullptr, nullptr};
  QToolButton* FSearchButtons[3] = {nullptr, nullptr, nullptr};
  int64_t FRecNo = 0;
  TFieldDataLink* FDataLink = nullptr;
  TDBViewFormSelector* FSelector = nullptr;
  int FPageIndex = -1;
};
