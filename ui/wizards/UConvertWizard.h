// A wizard: it owns one session, the names of its steps and its pages, and
// moves the user between the pages. The variants say which pages there are.
//
// Construction is two-phase (the step names and pages come from virtual
// operations): make a wizard with NewConvertWizard<T>(options).
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TWizardDlg;
class TWizardHost;
class TWizardPageObject;

class TConvertWizard {
public:
  explicit TConvertWizard(std::unique_ptr<TConvertTypeOptions> options);
  virtual ~TConvertWizard();
  TConvertWizard(const TConvertWizard&) = delete;
  TConvertWizard& operator=(const TConvertWizard&) = delete;

  TConvertSession& Session() const { return *FSession; }
  const QStringList& StepNames() const { return FStepNames; }
  const std::vector<std::unique_ptr<TWizardDlg>>& Pages() const { return FPages; }
  TWizardDlg* Page(int i) const { return FPages.at(static_cast<size_t>(i)).get(); }
  TWizardHost& Host() const { return *FHost; }
  bool SessionLoaded = false;

  // The second phase: AddStepNames, CreatePages, WirePages.
  void Initialise();
  // Shows the first page; returns when the wizard ends.
  void Start();
  // Loads the session file, then shows the first page with the stored
  // values; returns when the wizard ends.
  void LoadSession(const std::string& fileName);

  // The wizard's answers to its pages.
  void GoNext(TWizardDlg* sender);
  void GoBack(TWizardDlg* sender);
  void CloseAll(TWizardDlg* sender);

protected:
  virtual void CreatePages() = 0;
  virtual void AddStepNames() = 0;
  void WirePages();
  // Appends a page made by the session object factory (raises when the
  // object made is no wizard page).
  TWizardDlg* AddPage(std::unique_ptr<TWizardPageObject> page);
  TConvertTypeOptions& TypeOptions() const;
  TConvertSessionObjectFactory& Factory() const { return *FFactory; }

  QStringList FStepNames;

private:
  int IndexOf(const TWizardDlg* page) const;

  bool FClosing = false;
  TConvertSessionObjectFactory* FFactory;
  std::unique_ptr<TConvertSession> FSession;
  // The window comes before the pages: pages go first when the wizard goes.
  std::unique_ptr<TWizardHost> FHost;
  std::vector<std::unique_ptr<TWizardDlg>> FPages;
};

template <class T>
std::unique_ptr<T> NewConvertWizard(std::unique_ptr<TConvertTypeOptions> options) {
  auto wizard = std::make_unique<T>(std::move(options));
  wizard->Initialise();
  return wizard;
}
