/*
 * Runs a whole session: Execute sets up the outputs and hands over to ConvertItems, which
 * configures the items in turn, lets FConverter move their records and gathers the totals and the
 * lists of succeeded and failed names. All items share one TConvertItem and one converter, so a
 * writer can still be at work when the loop ends; EndWriterWork closes it before the totals are
 * printed. Exceptions caught around a single item are reported and the loop goes on, while others
 * reach Execute, which logs them and returns false. SetSession must come before Execute, because
 * it also hands the converter its item.
 */
#include "UConvertSessionExecutor.h"

#include "ConvertFileUtils.h"
#include "UApp.h"
#include "UAppHooks.h"
#include "UBadFileCreator.h"
#include "UBatchOutputer.h"
#include "UConvertItem.h"
#include "UConvertMiscOptions.h"
#include "UConvertOutputer.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "USourceSetOptions.h"
#include "URowsRejected.h"
#include "USysUtils.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
void Debug(const std::string& text) { TLog::GetLogger()->Debug(text); }
}  // namespace

TSessionExecutor* TConvertSessionExecutor::SetSession(TTaskSession* session) {
  TSessionExecutor::SetSession(session);
  // A session of another kind gives null here, which takes the item away from the converter too;
  // Execute then ends with "No session to run."
  FConvertSession = dynamic_cast<TConvertSession*>(session);
  FConverter.SetConvertItem(FConvertSession ? &FConvertSession->ConvertItem() : nullptr);
  return this;
}

TConvertSessionExecutor* TConvertSessionExecutor::SetOutputer(TOutputer* outputer) {
  FOutputer = outputer;
  return this;
}

void TConvertSessionExecutor::Output(const std::string& text) {
  if (FOutputer) FOutputer->WriteLine(text);
  Debug(text);
}

void TConvertSessionExecutor::Stop() {
  // Two flags are needed: this one keeps ConvertItems from starting another item, the converter's
  // own ends the item being converted.
  FStopped = true;
  FConverter.Stop();
  if (FOutputer) FOutputer->WriteLine("Stopped");
}

// Failing to create or save the copy is only noted in the debug log, so the conversion runs all
// the same.
void TConvertSessionExecutor::SaveRecentCopy() {
  if (!TApp::IsGUIStarted() || !FConvertSession) return;
  const std::string file = GetAppDataDir() + "recent." + FConvertSession->FileSetting.FileExt;
  const std::string error = CheckCreateFile(file);
  if (!error.empty()) {
    Debug("Cannot create template session file \"" + file + "\": " + error);
    return;
  }
  try {
    FConvertSession->SaveModels(file);
    Debug(ReadSessionFileText(file));
  } catch (const std::exception& e) {
    Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

// Returns true once ConvertItems has run to its end, even when items failed; AllSucceeded tells
// whether every item went well.
bool TConvertSessionExecutor::Execute() {
  FAllSucceeded = false;
  SaveRecentCopy();
  // The error report after the run looks only at what this run logged.
  if (TApp::IsGUIStarted() && AppHooks().ClearErrorLog) AppHooks().ClearErrorLog();
  bool result = false;
  try {
    if (!FConvertSession) throw Exception("No session to run.");
    FItemCount = FConvertSession->GetItemCount();
    if (FBatchOutputer) {
      FBatchOutputer->Start(this);
      FBatchOutputer->SetItemCount(FItemCount);
    }
    // Null for an outputer of another kind, which then gets lines of text but no status object.
    FConvertOutputer = dynamic_cast<TConvertOutputer*>(FOutputer);
    if (TApp::IsGUIStarted() && FOutputer) FOutputer->SetLogFileName(FConvertSession->Misc().LogFile);
    if (FOutputer) {
      FOutputer->Clear();
      FOutputer->WriteLine("Converting...");
    }
    if (FConvertOutputer) {
      FConvertOutputer->SetStatus(&FConverter.Status());
      FConvertOutputer->AttachStatus();
    }
    ConvertItems();
    result = true;
  } catch (const std::exception& e) {
    // ConvertItems may already have set this to true when its last call, AfterConvertAll, throws.
    FAllSucceeded = false;
    if (FOutputer) FOutputer->WriteLine(e.what());
    TLog::GetLogger()->Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
  }
  if (TApp::IsGUIStarted() && AppHooks().ShowReportIfError) AppHooks().ShowReportIfError("Convert Has Exception.");
  return result;
}

void TConvertSessionExecutor::ReportFailed(const std::string& place, const std::string& message, int64_t records) {
  Output("Convert Failed");
  Output("ConvertSessionExecutor.Convert " + place + " Exception");
  Output(message);
  if (Trim(message) == "I/O error 32") Output("Please close data file if it is opened in other application.");
  ReportItem(TItemStatus::Failed, records);
  TLog::GetLogger()->Error("In " + place + ", " + message);
}

void TConvertSessionExecutor::ReportItem(TItemStatus status, int64_t records) {
  if (!FBatchOutputer) return;
  FBatchOutputer->SetItemName(FConvertSession->GetSourceItemName());
  FBatchOutputer->SetItemStatus(status);
  if (records >= 0) FBatchOutputer->SetItemRecords(records);
  FBatchOutputer->SetItemDescription(FConvertSession->GetDestItemName());
}

void TConvertSessionExecutor::OutputReplacedTableState() {
  TDataWriter* writer = FConvertSession->ConvertItem().DataWriter();
  if (!writer) return;
  const std::string line = writer->ReplacedTableState();
  if (!line.empty()) Output(line);
}

bool TConvertSessionExecutor::EndWriterWork(TStringList& failed, TStringList& succeeded, const std::string& lastItem) {
  // The writer's work was begun but no item ended it (the run was stopped,
  // or the last items failed before or inside their record loop): end it
  // now, so that every row reported as converted is committed.
  TConvertItem& item = FConvertSession->ConvertItem();
  if (!item.WriterWorkBegun()) return false;
  // Rows whose outcome the writer cannot find out now were counted as
  // written by the items that gave them: they are named here, by their
  // values, and taken out of the total.
  int64_t perhaps = 0;
  // The converter removes its own handler in Finish, so this one receives what AfterWork tells
  // here. It holds references to locals of this method, which is why endPerhaps has to unhook it
  // on the normal and on the failing path before the method returns.
  item.DataWriter()->SetOnPerhapsCommitted(
      [&](const std::vector<int64_t>& rows, const std::vector<std::string>& texts, const std::string& reason,
          const std::string& transaction) {
        const auto n = static_cast<int64_t>(rows.size());
        perhaps += n;
        Output("Perhaps committed: " + std::to_string(n) + (n == 1 ? " row" : " rows") +
               " whose outcome is not known (" + reason + ")" +
               (transaction.empty() ? std::string() : "; the prepared transaction '" + transaction + "' holds them") +
               "; not written again:");
        for (const std::string& t : texts)
          Output("Perhaps committed: " + (t.ends_with("\r\n") ? t.substr(0, t.size() - 2) : t));
      });
  const auto endPerhaps = [&] {
    item.DataWriter()->SetOnPerhapsCommitted(nullptr);
    if (perhaps == 0) return;
    // With 500 rows in total and 20 of them uncertain, 480 remain; the total never drops below 0.
    FTotalRecords = std::max<int64_t>(0, FTotalRecords - perhaps);
    const int at = succeeded.IndexOf(lastItem);
    // The item moves from one list to the other. It may already be among the failed ones, and a
    // second entry would make ConvertItems count one failure too many.
    if (at >= 0) succeeded.Delete(at);
    if (!failed.Contains(lastItem)) failed.Add(lastItem);
  };
  try {
    Debug("TConvertSessionExecutor.ConvertItems DataWriter.AfterWork");
    item.WriterAfterWork();
    endPerhaps();
  } catch (const std::exception& e) {
    // Comes before the rejected rows are deducted, so both corrections apply: 1000 rows with 30
    // uncertain and 200 undone leave 770.
    endPerhaps();
    // Rows the failed end of work undid were counted as written.
    if (const auto* rejected = dynamic_cast<const ERowsRejected*>(&e))
      FTotalRecords = std::max<int64_t>(0, FTotalRecords - rejected->GetErrorRowCount());
    Output("Convert Failed");
    Output("ConvertSessionExecutor.Convert DataWriter.AfterWork Exception");
    Output(e.what());
    TLog::GetLogger()->Error(std::string("In DataWriter.AfterWork, ") + e.what());
    const int at = succeeded.IndexOf(lastItem);
    if (at >= 0) succeeded.Delete(at);
    if (!failed.Contains(lastItem)) failed.Add(lastItem);
    return true;
  }
  return false;
}

void TConvertSessionExecutor::ConvertItems() {
  const std::string noun = GetSetItemKindName(FConvertSession->TypeOptions().SourceType);
  TStringList failed, succeeded;
  FTotalRecords = 0;
  int64_t attempted = 0;
  std::string lastItem;
  Output("Start Convert");
  // Rejected-rows files of this run keep names of their own (and a
  // workspace's sessions are one run).
  TBadFileCreator::TRun badFileRun;
  // An item that did not end well after a Replace emptied the table leaves
  // it with part of the rows: the item's last line tells what it holds, once
  // the writer's work ended where the item leaves that to EndWriterWork.
  bool tableStateDue = false;
  const auto endedShort = [&](int64_t i) {
    // Work still open at a stop or at the last index will be ended by EndWriterWork, and the
    // table's content is settled only then, so the line waits. In the other cases it is printed at
    // once.
    if (FConvertSession->ConvertItem().WriterWorkBegun() && (FStopped || i + 1 == FItemCount))
      tableStateDue = true;
    else
      OutputReplacedTableState();
  };
  for (int64_t i = 0; i < FItemCount; ++i) {
    if (FStopped) break;
    ++attempted;
    std::string itemName;
    try {
      FConvertSession->ConfigOne(static_cast<int>(i));
      itemName = FConvertSession->SourceSet().CurrentSource().GetSourceName();
    } catch (const std::exception& e) {
      ReportFailed("ConvertSession.ConfigOne(" + std::to_string(i) + ")", e.what(), -1);
      // The index counts from 0, so a first item that cannot be configured is listed as "Item on
      // index: 0".
      failed.Add(itemName.empty() ? "Item on index: " + std::to_string(i) : itemName);
      endedShort(i);
      continue;
    }
    // Set only after the configuration succeeded, so a failure in EndWriterWork is charged to the
    // last item that could reach the writer.
    lastItem = itemName;
    bool convertFailed = false;
    if (FConvertSession->NeedConvertData()) {
      try {
        FConverter.Execute();
      } catch (const std::exception& e) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(FConverter.ProcessedCount()));
        const std::string step = FConverter.StepName().empty() ? e.what() : FConverter.StepName();
        Debug("MaybeExceptReason: " + step + " , DataIndex: " + buf + ". ");
        // The rows the item wrote before it failed stay written: they count.
        FTotalRecords += FConverter.Status().ConvertedRows;
        ReportFailed("GridDataConverter.Execute", e.what(), FConverter.Status().ConvertedRows);
        failed.Add(itemName);
        convertFailed = true;
        endedShort(i);
      }
    }
    // The handler above has already added and reported the rows of this item; going on would count
    // them twice.
    if (convertFailed) continue;
    try {
      FConvertSession->AfterConvertOne(static_cast<int>(i));
    } catch (const std::exception& e) {
      // A failure of this follow-up step goes to the debug log only and does not change the item's
      // status.
      Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
    }
    FTotalRecords += FConverter.Status().ConvertedRows;
    TItemStatus status = TItemStatus::Success;
    // When the end of work failed, 40 rows still converted make the item Partly and 0 make it
    // Failed. Without such a failure, a stop, an error row or an uncertain row gives Partly,
    // whatever the number converted.
    if (FConverter.EndWorkFailed())
      status = FConverter.Status().ConvertedRows > 0 ? TItemStatus::Partly : TItemStatus::Failed;
    else if (FConverter.IsStopped() || FConverter.Status().ErrorRows > 0 || FConverter.Status().PerhapsCommittedRows > 0)
      status = TItemStatus::Partly;
    (status == TItemStatus::Success ? succeeded : failed).Add(itemName);
    ReportItem(status, FConverter.Status().ConvertedRows);
    if (status != TItemStatus::Success) endedShort(i);
  }
  // EndWriterWork stands first so that it runs in every case; the state of the table is told after
  // the final commit or its failure.
  if (EndWriterWork(failed, succeeded, lastItem) || tableStateDue) OutputReplacedTableState();
  // Cleared here and not on entry, so a Stop that comes before the loop still keeps it from
  // attempting an item.
  FStopped = false;
  Output("Total Convert Records: " + std::to_string(FTotalRecords));
  Output("End Convert");
  if (FItemCount > 1) {
    // Of 5 items, with a stop after the third and one failure, the lines read: total 5, converted
    // 3, succeeded 2, failed 1.
    const int64_t f = failed.Count();
    Output("Total " + std::to_string(FItemCount) + " " + noun);
    Output("Converted " + std::to_string(attempted) + " " + noun);
    Output("Succeeded " + std::to_string(attempted - f) + " " + noun);
    Output("Failed (partly) " + std::to_string(f) + " " + noun);
    if (f > 0) {
      Output("Failed (partly) " + noun + ":");
      for (const std::string& name : failed) Output(name);
    }
  }
  if (FBatchOutputer) FBatchOutputer->SetTotalRecords(FTotalRecords);
  // Comparing the counts makes a run that was stopped early unsuccessful even if no attempted item
  // failed.
  FAllSucceeded = failed.Empty() && attempted == FItemCount;
  FConvertSession->SourceSet().AfterConvertAll(succeeded);
}
