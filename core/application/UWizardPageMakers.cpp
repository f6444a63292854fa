#include "UWizardPageMakers.h"

#include <map>

#include "USysUtils.h"

namespace {
std::map<std::string, TWizardPageMaker>& Makers() {
  static std::map<std::string, TWizardPageMaker> makers;
  return makers;
}
}  // namespace

void RegisterWizardPageMaker(const std::string& className, TWizardPageMaker maker) {
  if (maker)
    Makers()[className] = std::move(maker);
  else
    Makers().erase(className);
}

bool HasWizardPageMaker(const std::string& className) { return Makers().count(className) > 0; }

std::unique_ptr<TWizardPageObject> NewWizardPage(const TWizardPageRequest& request) {
  const auto it = Makers().find(request.ClassName);
  if (it == Makers().end())
    throw Exception("No maker is registered for the wizard page " + request.ClassName + ".");
  return it->second(request);
}
