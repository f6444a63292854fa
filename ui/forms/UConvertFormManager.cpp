/*
 * Fills a log viewer before running it, so the text is a snapshot.
 */
#include "UConvertFormManager.h"

#include "UDebugHelper.h"
#include "ULogViewerForm.h"

void TConvertFormManager::ShowLogViewer() {
  TLogViewerForm form(OwnerForm());
  form.SetLogText(TDebugHelper::GetLogText());
  form.exec();
}
