/*
 * Owns the session, the host window and the pages of a wizard, and carries out the moves that
 * pages ask for through their callbacks. The constructor makes only the session and the host;
 * Initialise must follow, since it calls virtual methods of the derived wizard. Start or
 * LoadSession then shows the first page, and GoNext and GoBack find the sender's neighbour by its
 * index in FPages.
 */
#include "UConvertWizard.h"

#include "UAppSlots.h"
#include "UConvertSession.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UWizardDlg.h"
#include "UWizardHost.h"

TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> options) {
  // The pointer is taken before the move below, which leaves options empty.
  AppSlots().CurrentTypeOptions = options.get();
  FFactory = GetSessionObjectFactory();
  FSession = FFactory->NewSession(std::move(options));
  FHost = std::make_unique<TWizardHost>();
}

TConvertWizard::~TConvertWizard() {
  FPages.clear();
  FHost.reset();
  // Another wizard may have put its own options in the slot since; that entry is left alone.
  if (FSession && AppSlots().CurrentTypeOptions == &FSession->TypeOptions())
    AppSlots().CurrentTypeOptions = nullptr;
}

TConvertTypeOptions& TConvertWizard::TypeOptions() const { return FSession->TypeOptions(); }

void TConvertWizard::Initialise() {
  AddStepNames();
  CreatePages();
  WirePages();
}

TWizardDlg* TConvertWizard::AddPage(std::unique_ptr<TWizardPageObject> page) {
  auto* dlg = dynamic_cast<TWizardDlg*>(page.get());
  if (!dlg) throw Exception("The page made for the wizard is not a wizard page.");
  // Ownership is given up only after the cast has succeeded; when the check above throws, page
  // still deletes the object.
  page.release();
  FPages.emplace_back(dlg);
  FHost->AddPage(dlg);
  return dlg;
}

void TConvertWizard::WirePages() {
  for (size_t i = 0; i < FPages.size(); ++i) {
    TWizardDlg* page = FPages[i].get();
    page->OnNext = [this](TWizardDlg* sender) { GoNext(sender); };
    page->OnBack = [this](TWizardDlg* sender) { GoBack(sender); };
    page->OnCloseAll = [this](TWizardDlg* sender) { CloseAll(sender); };
    page->Session = FSession.get();
    page->SetSteps(FStepNames, static_cast<int>(i));
  }
}

void TConvertWizard::Start() {
  SessionLoaded = false;
  if (!FPages.empty()) FPages[0]->StartPage(SessionLoaded);
}

void TConvertWizard::LoadSession(const std::string& fileName) {
  TLog::GetLogger()->Debug("Load session file: " + fileName);
  FSession->LoadFromFile(fileName);
  // Set after the load, so an exception from LoadFromFile leaves the flag as it was and no page is
  // shown.
  SessionLoaded = true;
  if (!FPages.empty()) FPages[0]->StartPage(true);
}

int TConvertWizard::IndexOf(const TWizardDlg* page) const {
  for (size_t i = 0; i < FPages.size(); ++i)
    if (FPages[i].get() == page) return static_cast<int>(i);
  return -1;
}

void TConvertWizard::GoNext(TWizardDlg* sender) {
  const int i = IndexOf(sender);
  // An unknown sender gives -1 and the last page has no successor; both requests are ignored.
  if (i < 0 || i + 1 >= static_cast<int>(FPages.size())) return;
  FPages[static_cast<size_t>(i) + 1]->ShowPage(false, SessionLoaded);
}

void TConvertWizard::GoBack(TWizardDlg* sender) {
  const int i = IndexOf(sender);
  if (i <= 0) return;
  FPages[static_cast<size_t>(i) - 1]->ShowPage(true, SessionLoaded);
}

void TConvertWizard::CloseAll(TWizardDlg* sender) {
  // A page being closed may call CloseAll again; the flag makes that nested call return at once,
  // and reset clears it even when ClosePage throws.
  if (FClosing) return;
  FClosing = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FClosing};
  for (auto& page : FPages)
    if (page.get() != sender) page->ClosePage();
}
