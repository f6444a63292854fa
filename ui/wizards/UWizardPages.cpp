/*
 * Fills the page registry with one maker for each page kind listed here. Nothing is built during
 * registration: a maker runs later, when a page of its kind is requested, and returns a new page
 * in a unique_ptr, so the caller owns it. Only the folder and URL makers read the request; the
 * others just default-construct their page.
 */
#include "UWizardPages.h"

#include "UConvertTypeOptions.h"
#include "UItemMapDlg.h"
#include "UOpenFolderDlg.h"
#include "UOpenTxtDlg.h"
#include "UOpenUrlDlg.h"
#include "UOutputAllDlg.h"
#include "UOutputDlg.h"
#include "UPreviewSummaryDlg.h"
#include "USetTableDlg.h"
#include "UTableDestDataViewer.h"
#include "UWizardPageMakers.h"

void RegisterWizardPages() {
  RegisterWizardPageMaker(TWizardPageKind::OpenTxt,
                          [](const TWizardPageRequest&) { return std::make_unique<TOpenTxtDlg>(); });
  RegisterWizardPageMaker(TWizardPageKind::OpenFolder, [](const TWizardPageRequest& request) {
    auto page = std::make_unique<TOpenFolderDlg>();
    // The filter goes in before the page is handed over; fromStdString reads the request's bytes
    // as UTF-8.
    page->SetFilters(QString::fromStdString(request.FileFilter));
    return page;
  });
  RegisterWizardPageMaker(TWizardPageKind::OpenUrl, [](const TWizardPageRequest& request) {
    // Options may be null, and the page then gets "Txt" as its source type; otherwise it gets the
    // request's SourceType.
    return std::make_unique<TOpenUrlDlg>(request.Options ? request.Options->SourceType : "Txt");
  });
  RegisterWizardPageMaker(TWizardPageKind::ItemMap,
                          [](const TWizardPageRequest&) { return std::make_unique<TItemMapDlg>(); });
  RegisterWizardPageMaker(TWizardPageKind::PreviewSummary,
                          [](const TWizardPageRequest&) { return std::make_unique<TPreviewSummaryDlg>(); });
  RegisterWizardPageMaker(TWizardPageKind::SimpleSummary,
                          [](const TWizardPageRequest&) { return std::make_unique<TSimpleSummaryDlg>(); });
  RegisterWizardPageMaker(TWizardPageKind::SetTable,
                          [](const TWizardPageRequest&) { return std::make_unique<TSetTableDlg>(); });
  RegisterWizardPageMaker(TWizardPageKind::Output,
                          [](const TWizardPageRequest&) { return std::make_unique<TOutputDlg>(); });
  RegisterWizardPageMaker(TWizardPageKind::OutputAll,
                          [](const TWizardPageRequest&) { return std::make_unique<TOutputAllDlg>(); });
  // This maker ignores its request, so any data the viewer needs must be given to it after it is
  // made.
  RegisterWizardPageMaker(TWizardPageKind::TableDestDataViewer,
                          [](const TWizardPageRequest&) { return std::make_unique<TTableDestDataViewer>(); });
}
