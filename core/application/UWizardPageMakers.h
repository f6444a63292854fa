// Wizard pages and viewers as the program-wide code sees them. The interface
// layer registers one maker per page kind when it starts; the session
// object factory asks for pages by kind, so the lower layers never depend
// on the interface library.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TConvertTypeOptions;

// The base of every page object the makers return; the caller owns it.
class TWizardPageObject {
public:
  virtual ~TWizardPageObject() = default;
};

// The page classes the interface makes for the lower layers.
enum class TWizardPageKind {
  OpenTxt,              // TOpenTxtDlg
  OpenFolder,           // TOpenFolderDlg
  OpenUrl,              // TOpenUrlDlg
  ItemMap,              // TItemMapDlg
  PreviewSummary,       // TPreviewSummaryDlg
  SimpleSummary,        // TSimpleSummaryDlg
  SetTable,             // TSetTableDlg
  Output,               // TOutputDlg
  OutputAll,            // TOutputAllDlg
  TableDestDataViewer,  // TTableDestDataViewer
};

// The class name of a kind ("TOpenTxtDlg", ...), for messages.
std::string WizardPageClassName(TWizardPageKind kind);
// The kind of a class name (exact letter case); none for any other text.
std::optional<TWizardPageKind> WizardPageKindOf(std::string_view className);

// What the factory asks for.
struct TWizardPageRequest {
  explicit TWizardPageRequest(TWizardPageKind kind) : Kind(kind) {}

  TWizardPageKind Kind;
  const TConvertTypeOptions* Options = nullptr;  // the session's convert types (pages)
  std::string FileFilter;                        // the file masks of an open-folder page
  std::string DestType;                          // the destination type (data viewers)
};

using TWizardPageMaker = std::function<std::unique_ptr<TWizardPageObject>(const TWizardPageRequest&)>;

// A null maker removes the registration.
void RegisterWizardPageMaker(TWizardPageKind kind, TWizardPageMaker maker);
bool HasWizardPageMaker(TWizardPageKind kind);
// The registered maker's page; raises "No maker is registered for the wizard
// page " + the kind's class name + "." when there is none.
std::unique_ptr<TWizardPageObject> NewWizardPage(const TWizardPageRequest& request);
