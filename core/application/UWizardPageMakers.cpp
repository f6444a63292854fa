/*
 * Keeps a map from page kind to maker and a table from page kind to class name. Makers must be
 * registered before NewWizardPage is called for their kind; the table serves lookups in both
 * directions and the text of the error for an unregistered kind.
 */
#include "UWizardPageMakers.h"

#include <map>

#include "UNamedValues.h"
#include "USysUtils.h"

namespace {
// A function-local static is built on first use, so a registration during static initialisation
// already finds the map.
std::map<TWizardPageKind, TWizardPageMaker>& Makers() {
  static std::map<TWizardPageKind, TWizardPageMaker> makers;
  return makers;
}

// A new kind needs a row here, or its name and its reverse lookup have nothing to find.
constexpr TNamedValue<TWizardPageKind> kPageClasses[] = {
    {TWizardPageKind::OpenTxt, "TOpenTxtDlg"},
    {TWizardPageKind::OpenFolder, "TOpenFolderDlg"},
    {TWizardPageKind::OpenUrl, "TOpenUrlDlg"},
    {TWizardPageKind::ItemMap, "TItemMapDlg"},
    {TWizardPageKind::PreviewSummary, "TPreviewSummaryDlg"},
    {TWizardPageKind::SimpleSummary, "TSimpleSummaryDlg"},
    {TWizardPageKind::SetTable, "TSetTableDlg"},
    {TWizardPageKind::Output, "TOutputDlg"},
    {TWizardPageKind::OutputAll, "TOutputAllDlg"},
    {TWizardPageKind::TableDestDataViewer, "TTableDestDataViewer"},
};
}  // namespace

std::string WizardPageClassName(TWizardPageKind kind) { return NamedValueText(kPageClasses, kind); }

std::optional<TWizardPageKind> WizardPageKindOf(std::string_view className) {
  return NamedValueOf(kPageClasses, className);
}

// Registering a kind again replaces its maker; removing one that was never registered does
// nothing.
void RegisterWizardPageMaker(TWizardPageKind kind, TWizardPageMaker maker) {
  if (maker)
    Makers()[kind] = std::move(maker);
  else
    Makers().erase(kind);
}

bool HasWizardPageMaker(TWizardPageKind kind) { return Makers().count(kind) > 0; }

std::unique_ptr<TWizardPageObject> NewWizardPage(const TWizardPageRequest& request) {
  // find is used because operator[] would add an empty maker, and HasWizardPageMaker would then
  // report it as registered.
  const auto it = Makers().find(request.Kind);
  if (it == Makers().end())
    throw Exception("No maker is registered for the wizard page " + WizardPageClassName(request.Kind) + ".");
  return it->second(request);
}
