// An edit field with a browse button beside it ("..."): the base of the
// file-name and folder edits. The button asks the modal interaction service,
// so tests answer its dialog.
#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

class TBrowseEdit : public QWidget {
  Q_OBJECT
public:
  explicit TBrowseEdit(QWidget* parent = nullptr);

  QString Text() const { return FEdit->text(); }
  void SetText(const QString& text) { FEdit->setText(text); }
  QLineEdit* Edit() const { return FEdit; }
  QToolButton* Button() const { return FButton; }

  QString DialogTitle;
  // The folder the browse dialog starts in.
  QString InitialDir;

  // Runs the browse dialog; true (and the text changed) on OK.
  bool Browse();

signals:
  // The text changed, by typing, by the program or by browsing.
  void Changed();

protected:
  // The dialog itself: value holds the current text and, on true, the choice.
  virtual bool RunDialog(QString& value) = 0;

private:
  QLineEdit* FEdit;
  QToolButton* FButton;
};
