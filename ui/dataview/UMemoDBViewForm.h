// The "Text" page: the field's value in a memo with both scroll bars, find
// and replace, and a font kept in conf.ini [App] "Font".
#pragma once

#include "UDBViewForm.h"

class QPlainTextEdit;

class TMemoDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TMemoDBViewForm(QWidget* parent = nullptr);

  QString GetFileFilter() const override { return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*"); }
  // The memo was changed and the data link reports a modification.
  bool IsModified() const override;
  void PostValue() override;
  void BindField(TFieldDataLink* link) override;
  void UnbindField() override;
  void ChooseFont() override;
  QAction* FindAction() const override { return actFind; }
  QAction* FindNextAction() const override { return actFindNext; }
  QAction* ReplaceAction() const override { return actReplace; }

  QPlainTextEdit* DBMemo;
  QAction* actFind;
  QAction* actFindNext;
  QAction* actReplace;

protected:
  std::string ValueText() const override;
  void LoadText(const std::string& text) override;

private:
  void MemoChanged();
  void Find();
  void FindNext();
  void Replace();

  bool FLoading = false;
  QString FSearchText;
  QColor FColor;
};
