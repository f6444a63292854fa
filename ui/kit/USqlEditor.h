// The SQL editor: QScintilla with its SQL lexer, a fixed-pitch font and line
// numbers in the margin.
#pragma once

#include <Qsci/qsciscintilla.h>

class TSqlEditor : public QsciScintilla {
  Q_OBJECT
public:
  explicit TSqlEditor(QWidget* parent = nullptr);

  QString Text() const { return text(); }
  void SetText(const QString& sql) { setText(sql); }
  // The selected text; empty when nothing is selected.
  QString SelectedText() const { return selectedText(); }
  // The selection when there is one, else the whole text.
  QString TextToRun() const;
  void SetEditorFont(const QFont& font);
};
