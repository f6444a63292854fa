#include "USqlEditor.h"

#include <Qsci/qscilexersql.h>
#include <QFontDatabase>

TSqlEditor::TSqlEditor(QWidget* parent) : QsciScintilla(parent) {
  auto* lexer = new QsciLexerSQL(this);
  setLexer(lexer);
  setUtf8(true);
  setAutoIndent(true);
  setMarginType(0, QsciScintilla::NumberMargin);
  setMarginLineNumbers(0, true);
  setMarginWidth(1, 0);  // no symbol margin
  SendScintilla(SCI_SETMARGINLEFT, 0, 4);  // a little air before the text
  setBraceMatching(QsciScintilla::SloppyBraceMatch);
  // A horizontal scroll bar only when a line is wider than the editor.
  SendScintilla(SCI_SETSCROLLWIDTH, 1);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  SetEditorFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QString TSqlEditor::TextToRun() const { return hasSelectedText() ? selectedText() : text(); }

void TSqlEditor::SetEditorFont(const QFont& font) {
  if (QsciLexer* l = lexer()) {
    l->setDefaultFont(font);
    l->setFont(font);
  }
  setFont(font);
  setMarginsFont(font);
  setMarginWidth(0, QFontMetrics(font).horizontalAdvance("0000") + 6);
}
