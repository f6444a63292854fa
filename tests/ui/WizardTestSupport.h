// The product's session object factory with the models of the other layers
// installed, for tests that build wizards and sessions; and a page that
// records what the wizard asks of it, to stand in for pages under test
// elsewhere.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "UConvertSessionObjectFactory.h"
#include "UDataConvertModel.h"
#include "UTableDestOptions.h"
#include "UTabulixSessionObjectFactory.h"
#include "UTextFileModels.h"
#include "UWizardDlg.h"
#include "UWizardPageMakers.h"
#include "UWizardPages.h"

// Installs the factory for the lifetime of the object; the real pages are
// registered unless the test replaces some of them.
class TWizardEnvironment {
public:
  TWizardEnvironment() {
    RegisterTextFileModels();
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(
        TDestOptionsKind::Table, [] { return NewModel<TTableDestOptions>(nullptr, nullptr); });
    FFactory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
    SetSessionObjectFactory(FFactory.get());
    RegisterWizardPages();
  }
  ~TWizardEnvironment() {
    SetSessionObjectFactory(nullptr);
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
    for (TWizardPageKind kind : FReplaced) RegisterWizardPageMaker(kind, nullptr);
    RegisterWizardPages();
  }
  TWizardEnvironment(const TWizardEnvironment&) = delete;
  TWizardEnvironment& operator=(const TWizardEnvironment&) = delete;

  TTabulixSessionObjectFactory& Factory() { return *FFactory; }

  // The page class is made by maker until the environment ends.
  void Replace(const std::string& className, TWizardPageMaker maker) {
    const std::optional<TWizardPageKind> kind = WizardPageKindOf(className);
    if (!kind) throw std::invalid_argument("no wizard page class is named " + className);
    RegisterWizardPageMaker(*kind, std::move(maker));
    FReplaced.push_back(*kind);
  }

private:
  std::unique_ptr<TTabulixSessionObjectFactory> FFactory;
  std::vector<TWizardPageKind> FReplaced;
};

// A page with the common frame that records the protocol's calls in a
// shared journal ("Load <name>", "Save <name>", "Close <name>").
class TRecordingPage : public TWizardDlg {
public:
  TRecordingPage(QString name, QStringList* journal) : FName(std::move(name)), FJournal(journal) {
    BuildPageFrame();
  }
  void LoadFromSession() override { FJournal->append("Load " + FName); }
  void SaveToSession() override {
    FJournal->append("Save " + FName);
    if (FailSave) throw std::runtime_error("save failed");
  }
  bool FailSave = false;
  const QString& Name() const { return FName; }

protected:
  void FormClose() override {
    FJournal->append("Close " + FName);
    TWizardDlg::FormClose();
  }

private:
  QString FName;
  QStringList* FJournal;
};

// Registers recording pages under the given class names.
inline void RecordPages(TWizardEnvironment& env, const std::vector<std::string>& classNames, QStringList* journal) {
  for (const std::string& name : classNames)
    env.Replace(name, [journal, name](const TWizardPageRequest&) {
      return std::make_unique<TRecordingPage>(QString::fromStdString(name), journal);
    });
}

// Deletes the objects left for deletion by a modal loop that has ended (the
// timers of WhenModal), so no test leaves them behind.
inline void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
