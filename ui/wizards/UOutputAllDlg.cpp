/*
 * Puts a batch group with its own bar, percentage and two labels above the progress strip of the
 * run page, and gives the executor an outputer that writes into them. The base constructor has to
 * run first, because the executor, the work area and its layout come from there. The destructor
 * takes the parts down in the opposite direction, users before what they use.
 */
#include "UOutputAllDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ConvertFileUtils.h"
#include "UAppSlots.h"
#include "UConvertSessionExecutor.h"
#include "UConvertTypeOptions.h"
#include "UNamed.h"
#include "UProgressBatchOutputer.h"
#include "UWidgetProgressView.h"

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg(parent) {
  setObjectName("OutputAllDlg");
  lbl1->setObjectName("lblOutput");
  memOutput->setReadOnly(false);

  auto* group = Named(new QGroupBox(WorkArea()), "gbBatch");
  auto* layout = new QVBoxLayout(group);
  lblBatchMessage = Named(new QLabel(group), "lblBatchMessage");
  lblBatchMessage->setWordWrap(true);
  lblBatchNotify = Named(new QLabel(group), "lblBatchNotify");
  lblBatchNotify->setWordWrap(true);
  const int line = lblBatchMessage->fontMetrics().lineSpacing();
  for (QLabel* label : {lblBatchMessage, lblBatchNotify}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblBatchMessage->setMinimumHeight(2 * line + 4);
  lblBatchNotify->setMinimumHeight(line + 4);
  auto* barRow = new QHBoxLayout;
  pbBatch = Named(new QProgressBar(group), "pbBatch");
  pbBatch->setTextVisible(false);
  pbBatch->setRange(0, 100);
  pbBatch->setValue(0);
  lblBatchPercent = Named(new QLabel(group), "lblBatchPercent");
  lblBatchPercent->setMinimumWidth(48);
  barRow->addWidget(pbBatch, 1);
  barRow->addWidget(lblBatchPercent);
  layout->addWidget(lblBatchMessage);
  layout->addLayout(barRow);
  layout->addWidget(lblBatchNotify);
  // Position 0 places the group above the strip, the "Output" label and the memo, which the base
  // constructor has already added.
  WorkLayout()->insertWidget(0, group);

  const TConvertTypeOptions* options = AppSlots().CurrentTypeOptions;
  FBatchView = std::make_unique<TWidgetProgressView>(pbBatch, lblBatchMessage, lblBatchNotify, lblBatchPercent);
  FBatchOutputer = std::make_unique<TProgressBatchOutputer>();
  // With no current type options the name is looked up for "TxtSet".
  FBatchOutputer->SetControls(FBatchView.get(), GetSetItemKindName(options ? options->SourceType : "TxtSet"));
  FExecutor->SetBatchOutputer(FBatchOutputer.get());
}

// The executor was given the batch outputer as a raw pointer, so it goes first. The batch view,
// which the outputer points to in turn, is released with the members after this body. The base
// destructor then resets an executor that is already null, which does nothing.
TOutputAllDlg::~TOutputAllDlg() {
  FExecutor.reset();
  FBatchOutputer.reset();
}
