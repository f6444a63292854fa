/*
 * Builds the run page and drives one run of the session at a time. Showing the page queues
 * FormActivate, which asks the start question if LoadFromSession left one pending and then calls
 * RunConvert. The executor reports through the outputer into the progress and memo views, which
 * write into the page's controls. FRunning holds from the start of Execute until it has returned,
 * so Stop and Close during that time only leave a request that takes effect once the run has
 * unwound.
 */
#include "UOutputDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "UAppHooks.h"
#include "UConvertSession.h"
#include "UConvertSessionExecutor.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UMemoLinesView.h"
#include "UNamed.h"
#include "UProgressConvertOutputer.h"
#include "USessionSaver.h"
#include "USysUtils.h"
#include "UTableDestDataViewer.h"
#include "UWidgetProgressView.h"

namespace {
QPushButton* Button(QWidget* parent, const char* text, const char* name) {
  auto* button = Named(new QPushButton(text, parent), name);
  // An auto-default button becomes the dialog's default as soon as it has the focus, and Enter
  // would then press it.
  button->setAutoDefault(false);
  return button;
}
}  // namespace

TOutputDlg::TOutputDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OutputDlg");
  FWork = BuildPageFrame(BackBtn);
  QWidget* bottom = btnBack->parentWidget();
  btnStop = Button(bottom, "Stop", "btnStop");
  btnClose = Button(bottom, "Close", "btnClose");
  btnClose->setToolTip("Close wizard and see import results");
  btnSaveConfig = Button(bottom, "Save Session", "btnSaveConfig");
  btnView = Button(bottom, "View", "btnView");
  for (QPushButton* button : {btnStop, btnClose, btnSaveConfig, btnView}) ButtonRow()->addWidget(button);
  btnStop->setEnabled(false);
  btnView->setEnabled(false);

  FWorkLayout = new QVBoxLayout(FWork);
  FWorkLayout->setContentsMargins(0, 0, 0, 0);
  auto* strip = Named(new QWidget(FWork), "pnlTop");
  auto* stripLayout = new QVBoxLayout(strip);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  lblMessage = Named(new QLabel(strip), "lblMessage");
  lblNotify = Named(new QLabel(strip), "lblNotify");
  // Room for what a finished item reports: counts, time, source and
  // destination, wrapped over up to three lines.
  const int line = lblMessage->fontMetrics().lineSpacing();
  for (QLabel* label : {lblMessage, lblNotify}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  // With a line spacing of 16 the message gets at least 52 pixels and the notice 20, so the strip
  // does not jump as texts come and go.
  lblMessage->setMinimumHeight(3 * line + 4);
  lblNotify->setMinimumHeight(line + 4);
  auto* barRow = new QHBoxLayout;
  pbConvert = Named(new QProgressBar(strip), "pbConvert");
  pbConvert->setTextVisible(false);
  pbConvert->setRange(0, 100);
  pbConvert->setValue(0);
  lblPercent = Named(new QLabel(strip), "lblPercent");
  lblPercent->setMinimumWidth(48);
  barRow->addWidget(pbConvert, 1);
  barRow->addWidget(lblPercent);
  stripLayout->addWidget(lblMessage);
  stripLayout->addLayout(barRow);
  stripLayout->addWidget(lblNotify);
  FWorkLayout->addWidget(strip);

  lbl1 = Named(new QLabel("Output", FWork), "lbl1");
  memOutput = Named(new QPlainTextEdit(FWork), "memOutput");
  memOutput->setReadOnly(true);
  memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
  FWorkLayout->addWidget(lbl1);
  FWorkLayout->addWidget(memOutput, 1);

  // The views come before the outputer's Setup, which receives them as raw pointers; the page owns
  // all four objects.
  FProgressView = std::make_unique<TWidgetProgressView>(pbConvert, lblMessage, lblNotify, lblPercent);
  FLinesView = std::make_unique<TMemoLinesView>(memOutput);
  FExecutor = std::make_unique<TConvertSessionExecutor>();
  FOutputer = std::make_unique<TProgressConvertOutputer>();
  FExecutor->SetOutputer(FOutputer.get());
  FOutputer->Setup(FProgressView.get(), FLinesView.get());

  connect(btnStop, &QPushButton::clicked, this, Guarded([this] { btnStopClick(); }));
  connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));
  connect(btnSaveConfig, &QPushButton::clicked, this, Guarded([this] { btnSaveConfigClick(); }));
  connect(btnView, &QPushButton::clicked, this, Guarded([this] { btnViewClick(); }));
  setMinimumSize(640, 420);
}

// The executor holds the outputer's raw pointer and therefore goes first. The two views are
// members and outlive both.
TOutputDlg::~TOutputDlg() {
  // The outputer writes into the controls: it goes before them.
  FExecutor.reset();
  FOutputer.reset();
}

// Only marks the question as due. It is asked when the page is shown, so loading alone never
// starts a run.
void TOutputDlg::LoadFromSession() { FStartPending = true; }

void TOutputDlg::showEvent(QShowEvent* event) {
  TWizardDlg::showEvent(event);
  // After the window has come up, not inside its showing.
  QTimer::singleShot(0, this, Guarded([this] { FormActivate(); }));
}

void TOutputDlg::FormActivate() {
  // The question can let events through while it waits, and a second showing may queue another
  // call. FAsking keeps that call from asking twice.
  if (!FStartPending || FAsking) return;
  FAsking = true;
  // Clears both flags on every way out, an exception included. It lives until RunConvert has
  // returned, so the flags stay set during the run too, and Cancel uses up the pending question
  // just as OK does.
  struct TDone {
    TOutputDlg* Page;
    ~TDone() {
      Page->FAsking = false;
      Page->FStartPending = false;
    }
  } done{this};
  if (TInteraction::Current().AskOkCancel("Start Converting?")) RunConvert();
}

void TOutputDlg::SetRunning(bool running) {
  FRunning = running;
  for (QPushButton* button : {btnBack, btnClose, btnSaveConfig}) button->setEnabled(!running);
  // View needs a run that has ended, however it ended; before the first run there is nothing to
  // look at.
  btnView->setEnabled(!running && FRunEnded);
  btnStop->setEnabled(running);
}

void TOutputDlg::RunConvert() {
  if (FRunning) return;
  struct TRestore {
    TOutputDlg* Page;
    ~TRestore() {
      // Set before SetRunning, which reads it to decide whether View is enabled.
      Page->FRunEnded = true;
      Page->SetRunning(false);
    }
  };
  FCloseRequested = false;
  {
    // The inner block makes the restore happen before the close request is looked at. With
    // FRunning still true, btnCloseClick would only record the request again and the page would
    // stay open.
    SetRunning(true);
    TRestore restore{this};
    FExecutor->SetSession(Session);
    FExecutor->Execute();
  }
  // Close pressed while a stopped run unwound: acted on now that it has.
  if (FCloseRequested) {
    FCloseRequested = false;
    btnCloseClick();
  }
}

void TOutputDlg::btnStopClick() {
  // This is a request: FRunning stays true until Execute returns in RunConvert, and a Close click
  // before that is only remembered.
  FExecutor->Stop();
  btnClose->setEnabled(true);
}

void TOutputDlg::btnViewClick() {
  // The viewer is made at the first click and kept for later ones, while the current destination
  // is handed over anew at each click.
  if (!FDataViewer) {
    std::unique_ptr<TWizardPageObject> made =
        GetSessionObjectFactory()->NewDestDataViewer(Session->TypeOptions().DestType);
    auto* viewer = dynamic_cast<TTableDestDataViewer*>(made.get());
    if (!viewer) throw Exception("The data viewer made for the run page is not a table viewer.");
    // Ownership moves only after the cast has succeeded. When it fails, the first pointer still
    // owns the object and destroys it as the exception leaves.
    made.release();
    FDataViewer.reset(viewer);
  }
  FDataViewer->View(Session->DestSet().CurrentDest());
}

void TOutputDlg::btnSaveConfigClick() {
  // A hook replaces the page's own saver completely; the two never both run.
  if (AppHooks().SaveSession) {
    AppHooks().SaveSession(Session);
    return;
  }
  TSessionSaver(Session).Execute();
}

void TOutputDlg::btnCloseClick() {
  // Stop makes Close usable at once, but the page stays until the run has
  // unwound (the run still works on the session and these controls): the
  // click is remembered and acted on when the run has returned.
  if (FRunning) {
    FCloseRequested = true;
    return;
  }
  const bool save = AppHooks().AskSaveChangedSession ? AppHooks().AskSaveChangedSession(Session)
                                                       : TSessionSaver(Session).AskSaveChangedSession();
  if (save) btnSaveConfigClick();
  ClosePage();
}

void TOutputDlg::FormClose() { DoCloseAll(); }
