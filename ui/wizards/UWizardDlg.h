// The base of every wizard page and its protocol with the wizard: a page is
// loaded from the session when it is entered forward, saved into it on Next,
// and kept as the user left it when entered through Back. Cancel, or closing
// any page, closes the whole wizard.
//
// Pages show in the wizard's one window (TWizardHost); a page shown before
// is only made visible again. Every page has the same frame: the step list
// WizardTree on the left (160 wide), a splitter, and on the right the page's
// work area above a row of buttons (btnBack, btnNext, btnCancel).
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "UWizardPageMakers.h"

class QHBoxLayout;
class QPushButton;
class QSplitter;
class TConvertSession;
class TWizardHost;
class TWizardTree;

class TWizardDlg : public QWidget, public TWizardPageObject {
  Q_OBJECT
public:
  using TPageEvent = std::function<void(TWizardDlg* sender)>;

  explicit TWizardDlg(QWidget* parent = nullptr);
  ~TWizardDlg() override;

  // Set by the wizard.
  TPageEvent OnBack;
  TPageEvent OnNext;
  TPageEvent OnCloseAll;
  // The page's own step list (set by the page's FormCreate).
  TWizardTree* WizardTree = nullptr;
  // The wizard's session (not owned).
  TConvertSession* Session = nullptr;
  // The last entry came from Back.
  bool IsBack = false;
  // The page has been entered through Back at least once (never cleared).
  bool WentBack = false;
  // The wizard run started from a session file.
  bool SessionLoaded = false;
  // The page has been shown once in this run.
  bool Shown = false;
  // The page was started as the first page of the run.
  bool Started = false;

  // Fill the controls from Session / store them into it.
  virtual void LoadFromSession() = 0;
  virtual void SaveToSession() = 0;

  // The step list's items := steps, its selection := index; the page's
  // caption := the step at index.
  void SetSteps(const QStringList& steps, int index);
  // Hides the component "btnBack" (raises when the page has none).
  void HideBackButton();
  // Started, not back; LoadFromSession; shown as the wizard's first page,
  // modally: returns when the wizard ends.
  void StartPage(bool sessionLoaded);
  // Entry from Next (isBack false: LoadFromSession first) or from Back.
  void ShowPage(bool isBack, bool sessionLoaded);
  // SaveToSession, then OnNext; the cursor is reset to the default at the
  // end in every case, also when either raises.
  void DoNext();
  void DoBack();
  void DoCloseAll();
  // Cancel: the wizard closes every other page and this one, so the
  // wizard ends from any page.
  void CancelWizard();
  // Closes the page: FormClose runs (once), then the window learns of it;
  // when this is the wizard's first page the wizard ends.
  void ClosePage();
  bool Closed() const { return FClosed; }
  // False while the page must not close (a run page during its run): the
  // window's close box and Esc are then refused.
  virtual bool CanClose() const { return true; }

  TWizardHost* Host() const { return FHost; }
  void SetHost(TWizardHost* host) { FHost = host; }

  // The page's controls as the tests and the screenshots reach them.
  QPushButton* BackButton() const { return btnBack; }
  QPushButton* NextButton() const { return btnNext; }
  QPushButton* CancelButton() const { return btnCancel; }

protected:
  // The published handlers every page has.
  // Default: DoNext. Pages run their checks first.
  virtual void btnNextClick();
  virtual void btnBackClick();
  virtual void btnCancelClick();
  // Default: DoCloseAll.
  virtual void FormClose();

  enum TButton { NoButtons = 0, BackBtn = 1, NextBtn = 2, CancelBtn = 4, StandardButtons = 7 };
  // Builds the common frame: WizardTree (stored in the protocol's field),
  // splitter, work area, bottom panel with the buttons asked for, wired to
  // the handlers above. Returns the work area for the page's controls.
  QWidget* BuildPageFrame(int buttons = StandardButtons);
  // The bottom panel's row, for pages that add buttons of their own.
  QHBoxLayout* ButtonRow() const { return FButtonRow; }

  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  TWizardHost* EnsureHost();
  void Present(bool first);

  TWizardHost* FHost = nullptr;
  std::unique_ptr<TWizardHost> FOwnHost;
  QHBoxLayout* FButtonRow = nullptr;
  bool FClosed = false;
  bool FClosing = false;
};
