#include "UMemoLinesView.h"

#include <QPlainTextEdit>

void TMemoLinesView::AddLine(const std::string& line) {
  // CR LF inside a line would show as an empty extra line.
  if (FMemo) FMemo->appendPlainText(QString::fromStdString(line).remove('\r'));
}

void TMemoLinesView::ClearLines() {
  if (FMemo) FMemo->clear();
}
