/*
 * Shows log text in a read-only memo that fills the whole dialog. SetLogText can be called before
 * exec, since the memo exists from construction.
 */
#include "ULogViewerForm.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "UMemoText.h"
#include "UNamed.h"

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogViewerForm");
  setWindowTitle("Log");
  memLog = Named(new QPlainTextEdit(this), "memLog");
  memLog->setReadOnly(true);
  memLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memLog);
  setMinimumSize(584, 362);
  resize(584, 362);
}

void TLogViewerForm::SetLogText(const std::string& text) {
  memLog->setPlainText(MemoText(text));
  // The maximum is read after the text is set, because the range depends on the number of lines.
  memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}
