#include "UWizardPageMakers.h"

#include <map>

#include "USysUtils.h"

namespace {
std::map<TWizardPageKind, TWizardPageMaker>& Makers() {
  static std::map<TWizardPageKind, TWizardPageMaker> makers;
  return makers;
}
}  // namespace

std::string WizardPageClassName(TWizardPageKind kind) {
  switch (kind) {
    case TWizardPageKind::OpenTxt:
      return "TOpenTxtDlg";
    case TWizardPageKind::OpenFolder:
      return "TOpenFolderDlg";
    case TWizardPageKind::OpenUrl:
      return "TOpenUrlDlg";
    case TWizardPageKind::ItemMap:
      return "TItemMapDlg";
    case TWizardPageKind::PreviewSummary:
      return "TPreviewSummaryDlg";
    case TWizardPageKind::SimpleSummary:
      return "TSimpleSummaryDlg";
    case TWizardPageKind::SetTable:
      return "TSetTableDlg";
    case TWizardPageKind::Output:
      return "TOutputDlg";
    case TWizardPageKind::OutputAll:
      return "TOutputAllDlg";
    case TWizardPageKind::TableDestDataViewer:
      return "TTableDestDataViewer";
  }
  return {};
}

std::optional<TWizardPageKind> WizardPageKindOf(std::string_view className) {
  for (TWizardPageKind kind :
       {TWizardPageKind::OpenTxt, TWizardPageKind::OpenFolder, TWizardPageKind::OpenUrl, TWizardPageKind::ItemMap,
        TWizardPageKind::PreviewSummary, TWizardPageKind::SimpleSummary, TWizardPageKind::SetTable,
        TWizardPageKind::Output, TWizardPageKind::OutputAll, TWizardPageKind::TableDestDataViewer})
    if (className == WizardPageClassName(kind)) return kind;
  return std::nullopt;
}

void RegisterWizardPageMaker(TWizardPageKind kind, TWizardPageMaker maker) {
  if (maker)
    Makers()[kind] = std::move(maker);
  else
    Makers().erase(kind);
}

bool HasWizardPageMaker(TWizardPageKind kind) { return Makers().count(kind) > 0; }

std::unique_ptr<TWizardPageObject> NewWizardPage(const TWizardPageRequest& request) {
  const auto it = Makers().find(request.Kind);
  if (it == Makers().end())
    throw Exception("No maker is registered for the wizard page " + WizardPageClassName(request.Kind) + ".");
  return it->second(request);
}
