// Wizard pages and viewers as the program-wide code sees them. The interface
// layer registers one maker per page class when it starts; the session
// object factory asks for pages by class name, so the lower layers never
// depend on the interface library.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TConvertTypeOptions;

// The base of every page object the makers return; the caller owns it.
class TWizardPageObject {
public:
  virtual ~TWizardPageObject() = default;
};

// What the factory asks for.
struct TWizardPageRequest {
  std::string ClassName;                         // "TOpenTxtDlg", "TSetTableDlg", ...
  const TConvertTypeOptions* Options = nullptr;  // the session's convert types (pages)
  std::string FileFilter;                        // the file masks of an open-folder page
  std::string DestType;                          // the destination type (data viewers)
};

using TWizardPageMaker = std::function<std::unique_ptr<TWizardPageObject>(const TWizardPageRequest&)>;

// A null maker removes the registration.
void RegisterWizardPageMaker(const std::string& className, TWizardPageMaker maker);
bool HasWizardPageMaker(const std::string& className);
// The registered maker's page; raises "No maker is registered for the wizard
// page " + class name + "." when there is none.
std::unique_ptr<TWizardPageObject> NewWizardPage(const TWizardPageRequest& request);
