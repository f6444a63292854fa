// Picks the wizard for a convert type and runs it, fresh or with a saved
// session. Each call lives as long as its wizard: it returns when the
// wizard's first page has closed, then brings the owner to the front.
#pragma once

#include <memory>
#include <string>

class QWidget;
class TConvertTypeOptions;
class TConvertWizard;

class TConvertWizardFactory {
public:
  TConvertWizardFactory() = delete;

  // One-to-one: T1To1Wizard; N-to-1: TNTo1Wizard; N-to-N: TNToNWizard;
  // otherwise raises "NewWizard Error" (nothing is created).
  static std::unique_ptr<TConvertWizard> NewWizard(std::unique_ptr<TConvertTypeOptions> options);
  static void RunWizard(std::unique_ptr<TConvertTypeOptions> options, QWidget* owner);
  static void RunWizard(const std::string& convertType, QWidget* owner);
  static void RunWizardWithSession(const std::string& sessionFile, std::unique_ptr<TConvertTypeOptions> options,
                                   QWidget* owner);
  // The options' source store type is read from the session file first, so
  // a saved URL session gets the URL pages.
  static void RunWizardWithSession(const std::string& sessionFile, const std::string& convertType, QWidget* owner);
};
