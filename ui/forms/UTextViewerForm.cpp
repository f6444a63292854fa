/*
 * Shows one text in a read-only memo that fills a modal dialog. The memo exists from construction,
 * so text and caption can be set before the form is shown, and a later text replaces the earlier
 * one.
 */
#include "UTextViewerForm.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UMemoText.h"
#include "UNamed.h"

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle("Text");
  memLog = Named(new QPlainTextEdit(this), "memLog");
  memLog->setReadOnly(true);
  // Unwrapped lines keep their columns aligned; long ones are reached by the horizontal scroll
  // bar.
  memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // File heads and values line up in a fixed-pitch font.
  memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memLog);
  setMinimumSize(584, 362);
  resize(584, 362);
}

void TTextViewerForm::SetText(const std::string& text) { memLog->setPlainText(MemoText(text)); }

void TTextViewerForm::ShowText(const std::string& text) {
  SetText(text);
  exec();
}

void TTextViewerForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
