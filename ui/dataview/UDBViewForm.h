// A page of the field edit window: a borderless form that fills its tab and
// shows the bound field's value in a control of its own.
#pragma once

#include <QString>
#include <QWidget>

class QAction;
class TFieldDataLink;

class TDBViewForm : public QWidget {
  Q_OBJECT
public:
  explicit TDBViewForm(QWidget* parent = nullptr);

  virtual QString GetFileFilter() const { return QStringLiteral("All (*.*)|*.*"); }
  virtual bool IsModified() const { return FModified; }
  // Writes the control's value into the field.
  virtual void PostValue() {}
  // Keeps the data link and shows its value.
  virtual void BindField(TFieldDataLink* link) { FDataLink = link; }
  virtual void UnbindField() {}
  // The field's value into a file / a file into the field (the file dialogs
  // of the interaction service).
  virtual void SaveToFile();
  virtual void LoadFromFile();
  virtual void ChooseFont() {}

  // The page's search actions (null when it has none).
  virtual QAction* FindAction() const { return nullptr; }
  virtual QAction* FindNextAction() const { return nullptr; }
  virtual QAction* ReplaceAction() const { return nullptr; }

  TFieldDataLink* DataLink() const { return FDataLink; }

protected:
  // The text written by SaveToFile and the text LoadFromFile puts in.
  virtual std::string ValueText() const;
  virtual void LoadText(const std::string& text);
  // "File " + name + " saved."
  static void ReportSaved(const QString& fileName);

  TFieldDataLink* FDataLink = nullptr;
  bool FModified = false;
};
