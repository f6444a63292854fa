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
  RegisterWizardPageMaker("TOpenTxtDlg", [](const TWizardPageRequest&) { return std::make_unique<TOpenTxtDlg>(); });
  RegisterWizardPageMaker("TOpenFolderDlg", [](const TWizardPageRequest& request) {
    auto page = std::make_unique<TOpenFolderDlg>();
    page->SetFilters(QString::fromStdString(request.FileFilter));
    return page;
  });
  RegisterWizardPageMaker("TOpenUrlDlg", [](const TWizardPageRequest& request) {
    return std::make_unique<TOpenUrlDlg>(request.Options ? request.Options->SourceType : "Txt");
  });
  RegisterWizardPageMaker("TItemMapDlg", [](const TWizardPageRequest&) { return std::make_unique<TItemMapDlg>(); });
  RegisterWizardPageMaker("TPreviewSummaryDlg",
                          [](const TWizardPageRequest&) { return std::make_unique<TPreviewSummaryDlg>(); });
  RegisterWizardPageMaker("TSimpleSummaryDlg",
                          [](const TWizardPageRequest&) { return std::make_unique<TSimpleSummaryDlg>(); });
  RegisterWizardPageMaker("TSetTableDlg", [](const TWizardPageRequest&) { return std::make_unique<TSetTableDlg>(); });
  RegisterWizardPageMaker("TOutputDlg", [](const TWizardPageRequest&) { return std::make_unique<TOutputDlg>(); });
  RegisterWizardPageMaker("TOutputAllDlg",
                          [](const TWizardPageRequest&) { return std::make_unique<TOutputAllDlg>(); });
  RegisterWizardPageMaker("TTableDestDataViewer",
                          [](const TWizardPageRequest&) { return std::make_unique<TTableDestDataViewer>(); });
}
