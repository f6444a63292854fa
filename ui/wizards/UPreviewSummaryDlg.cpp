/*
 * Adds a preview grid to the summary page and guards Next with a check of the log file.
 * LoadFromSession picks up the current source and destination, BuildPreview fills the grid from
 * the source's sample rows under the destination's field names, and btnNextClick moves on only
 * when CheckLogFile agrees. In the grid, column 0 holds row numbers and row 0 the names, so source
 * column i stands in grid column i + 1.
 */
#include "UPreviewSummaryDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UConvertMiscOptions.h"
#include "UConvertSession.h"
#include "UDBGlobalStore.h"
#include "UDestOptions.h"
#include "UDestSetOptions.h"
#include "UFileDestOptions.h"
#include "UFileNameEdit.h"
#include "UFileSourceOptions.h"
#include "UInteraction.h"
#include "UNamed.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"

namespace {
constexpr int FirstColumnWidth = 64;
// What a cell takes beside its text: the style's margins on both sides.
constexpr int CellPadding = 8;
}

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TSimpleSummaryDlg(parent) {
  QWidget* work = memSummary->parentWidget();
  Label2 = Named(new QLabel("Preview", work), "Label2");
  grdPreview = Named(new TStringGrid(work), "grdPreview");
  grdPreview->SetEditing(false);
  grdPreview->SetColCount(2);
  grdPreview->SetRowCount(2);
  grdPreview->setMinimumHeight(140);
  WorkLayout()->addWidget(Label2);
  WorkLayout()->addWidget(grdPreview, 1);
}

// The two pointers are set before the base method does its loading, because BuildPreview
// dereferences both without a check.
void TPreviewSummaryDlg::LoadFromSession() {
  SourceOptions = &Session->SourceSet().CurrentSource();
  DestOptions = &Session->DestSet().CurrentDest();
  TSimpleSummaryDlg::LoadFromSession();
}

// Widens a column for a text that does not fit and otherwise leaves it alone. With a width of 64,
// a text of 100 and "ok" measuring 14, 100 + 8 exceeds 64 and the column becomes 122. A width
// above MaxColumnWidth is cut back at the next call, which then does not measure its own text.
void TPreviewSummaryDlg::AdjustColumnWidth(int col, const QString& text) {
  if (col < 0 || col >= grdPreview->ColCount()) return;
  const int width = grdPreview->ColWidths(col);
  if (width > MaxColumnWidth) {
    grdPreview->SetColWidths(col, MaxColumnWidth);
    return;
  }
  const int textWidth = grdPreview->TextWidth(text);
  if (textWidth + CellPadding > width)
    grdPreview->SetColWidths(col, textWidth + grdPreview->TextWidth("ok") + CellPadding);
}

void TPreviewSummaryDlg::BuildPreview() {
  const TSourceOptions& source = *SourceOptions;
  const int columns = source.ColumnNames.Count();
  const auto& rows = source.SampleRows;
  grdPreview->SetColCount(columns + 1);
  grdPreview->SetRowCount(static_cast<int>(rows.size()) + 1);
  grdPreview->Clean();
  // Every build starts from plain columns: a column hidden for an earlier
  // selection shows again when it is selected now.
  for (int c = 1; c <= columns; ++c) grdPreview->SetColWidths(c, FirstColumnWidth);

  const TStringList& destNames = DestOptions->DestFieldNames;
  const int destCount = destNames.Count();
  // Destination names follow the order of the selected columns, not the source index. With source
  // columns 0 and 2 selected, column 2 is at position 1 and takes the second name. A column
  // without a position gets an empty name.
  auto destNameAt = [&](int column) {
    const int k = source.IndexOfColumn(column);
    return k >= 0 && k < destCount ? QString::fromStdString(destNames[k]) : QString();
  };
  // Equal counts give every column a heading and hide none. With differing counts the unselected
  // columns are hidden, and with no destination names the heading row stays empty.
  if (destCount == columns) {
    for (int i = 0; i < columns; ++i) {
      const QString name = destNameAt(i);
      grdPreview->SetCells(i + 1, 0, name);
      AdjustColumnWidth(i + 1, name);
    }
  } else if (destCount > 0 && columns > 0) {
    for (int i = 0; i < columns; ++i) {
      grdPreview->SetCells(i + 1, 0, QString());
      if (source.IsColumnSelected(i)) {
        const QString name = destNameAt(i);
        grdPreview->SetCells(i + 1, 0, name);
        AdjustColumnWidth(i + 1, name);
      } else {
        // Width 0 hides the column; the loop at the top of the next build undoes it.
        grdPreview->SetColWidths(i + 1, 0);
      }
    }
  }
  if (columns == 0) return;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    grdPreview->SetCells(0, row, QString::number(row));
    for (int j = 0; j < columns; ++j) {
      if (!source.IsColumnSelected(j)) continue;
      // A sample row may be shorter than the column list; its missing cells are shown empty.
      const QString value = j < static_cast<int>(rows[r].size()) ? QString::fromStdString(rows[r][j]) : QString();
      grdPreview->SetCells(j + 1, row, value);
      AdjustColumnWidth(j + 1, value);
    }
  }
}

bool TPreviewSummaryDlg::CheckLogFile() {
  const std::string logFile = edtLogFile->FileName().toStdString();
  auto refuse = [this](const QString& message) {
    TInteraction::Current().ShowMessage(message);
    TDBGlobalStore::FocusIfPossible(edtLogFile->Edit());
    return false;
  };
  // A source or destination that is not a file makes the cast null, and its comparison is skipped.
  if (const auto* file = dynamic_cast<const TFileSourceOptions*>(SourceOptions))
    if (file->GetSourceFile() == logFile) return refuse("Log file can not same as source data file.");
  if (const auto* file = dynamic_cast<const TFileDestOptions*>(DestOptions))
    if (file->GetDestFileName() == logFile) return refuse("Log file can not same as dest data file.");
  return true;
}

void TPreviewSummaryDlg::btnNextClick() {
  if (CheckLogFile()) DoNext();
}
