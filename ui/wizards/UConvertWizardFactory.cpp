/*
 * Creates the wizard that fits the convert options and runs it to its end, fresh or from a session
 * file. The overloads that take a convert type build the options and pass them to the overloads
 * that take options, which call NewWizard. The wizard is local to the run, so it is destroyed on
 * return, after the owner has been raised.
 */
#include "UConvertWizardFactory.h"

#include <QWidget>

#include "U1To1Wizard.h"
#include "UConvertTypeOptions.h"
#include "ULog.h"
#include "UNTo1Wizard.h"
#include "UNToNWizard.h"
#include "USysUtils.h"

namespace {
void BringToFront(QWidget* owner) {
  if (!owner) return;
  owner->raise();
  owner->activateWindow();
}
}  // namespace

std::unique_ptr<TConvertWizard> TConvertWizardFactory::NewWizard(std::unique_ptr<TConvertTypeOptions> options) {
  // options must not be null: it is read here, before a branch below moves it into a wizard.
  TLog::GetLogger()->Debug("NewWizard, ConvertTypeOptions, " + options->GetTypeDescription());
  if (options->Is1To1()) return NewConvertWizard<T1To1Wizard>(std::move(options));
  if (options->IsNTo1()) return NewConvertWizard<TNTo1Wizard>(std::move(options));
  if (options->IsNToN()) return NewConvertWizard<TNToNWizard>(std::move(options));
  // Reached when no kind matches; options is still owned here and is freed as the exception
  // leaves.
  throw Exception("NewWizard Error");
}

void TConvertWizardFactory::RunWizard(std::unique_ptr<TConvertTypeOptions> options, QWidget* owner) {
  std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
  wizard->Start();
  BringToFront(owner);
}

void TConvertWizardFactory::RunWizard(const std::string& convertType, QWidget* owner) {
  RunWizard(std::make_unique<TConvertTypeOptions>(convertType), owner);
}

void TConvertWizardFactory::RunWizardWithSession(const std::string& sessionFile,
                                                 std::unique_ptr<TConvertTypeOptions> options, QWidget* owner) {
  std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
  wizard->LoadSession(sessionFile);
  BringToFront(owner);
}

void TConvertWizardFactory::RunWizardWithSession(const std::string& sessionFile, const std::string& convertType,
                                                 QWidget* owner) {
  auto options = std::make_unique<TConvertTypeOptions>(convertType);
  // NewWizard fixes the pages, so the source store type has to be known before it runs;
  // LoadSession would be too late.
  options->LoadSourceStoreType(sessionFile);
  RunWizardWithSession(sessionFile, std::move(options), owner);
}
