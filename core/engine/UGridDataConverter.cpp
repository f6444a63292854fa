/*
 * Moves the records of one item from its reader to its writer and keeps account of what became of
 * them. Init hooks callbacks into the writer and opens the reader, StartConvert begins the
 * writer's work if that is due, Next and ConvertOneRecord deal with a single record, AfterLoop
 * flushes a batch writer, EndConvert ends the work, and Finish removes the callbacks. Counts and
 * messages go through Status(), rejected rows to the bad file. A writer can report rows well after
 * it was given them, so FRowPlaces and FRowNumbers lead from its row numbers back to records.
 */
#include "UGridDataConverter.h"

#include <algorithm>

#include "UBadFileCreator.h"
#include "UConvertItem.h"
#include "UDBExportSettings.h"
#include "UDataReader.h"
#include "UDataWriter.h"
#include "ULog.h"
#include "URowsRejected.h"
#include "UWriterFailure.h"
#include "USysUtils.h"

namespace {
void Debug(const std::string& text) { TLog::GetLogger()->Debug(text); }
}  // namespace

void TGridDataConverter::Init() {
  FEndWorkFailed = false;
  FSkipRecord = false;
  // The pointers of the previous item are dropped before Prepare can throw, so Finish touches
  // nothing stale after a failed Init.
  FDataReader = nullptr;
  FDataWriter = nullptr;
  FBadFileCreator = nullptr;
  FPerhapsFile = nullptr;
  Debug("TGridDataConverter.Init ConvertItem.Prepare");
  FConvertItem->Prepare();
  Debug("TGridDataConverter.Init DataReader");
  FDataReader = FConvertItem->DataReader();
  Debug("TGridDataConverter.Init DataWriter");
  FDataWriter = FConvertItem->DataWriter();
  Debug("TGridDataConverter.Init BadFileCreator");
  FBadFileCreator = &FConvertItem->BadFileCreator();
  // A rejected row that cannot be kept is an error of the item.
  FBadFileCreator->SetOnSaveError([this](const std::string& text) { ReportRecordError(text); });
  FPerhapsFile = &FConvertItem->PerhapsCommittedFileCreator();
  FPerhapsFile->SetOnSaveError([this](const std::string& text) { ReportRecordError(text); });
  if (!FDataReader || !FDataWriter) throw Exception("The item has no reader or no writer.");
  MaxErrors = FConvertItem->GetErrorsToAllow();
  // The run stops once more rows than MaxErrors were rejected.
  FDataWriter->SetErrorAllowance([this]() -> int64_t {
    // With MaxErrors 10 and 3 error rows so far the writer may still reject 8, since it is the
    // 11th that ends the run. A MaxErrors of 0 or less gives -1 instead of a count.
    return MaxErrors > 0 ? std::max<int64_t>(0, MaxErrors + 1 - Status().ErrorRows) : -1;
  });
  FDataWriter->SetOnPerhapsCommitted(
      [this](const std::vector<int64_t>& rows, const std::vector<std::string>& texts, const std::string& reason,
             const std::string& transaction) { HandlePerhapsCommitted(rows, texts, reason, transaction); });
  // The writer's warnings reach the run's log (and its outputers) in every
  // mode; while it waits for its destination the interface stays alive and
  // can stop the run.
  FDataWriter->SetNoticeOutput([this](const std::string& line, bool error) {
    if (error)
      TLog::GetLogger()->Error(line);
    else
      TLog::GetLogger()->Info(line);
    Status().Message = line;
    Status().FireMessage();
  });
  FDataWriter->SetWaitCheck([this] { return PumpWhileWaiting(); });
  // The writer names its rows by the records they are.
  FRowNumbers.ItemStarted();
  FDataWriter->SetRowNumbering([this](int64_t row) { return FRowNumbers.Record(row); });
  Status().SourceDescription = FDataReader->GetDescription();
  Status().DestDescription = FDataWriter->GetDescription();
  Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
  Debug("TGridDataConverter.Init DataReader.Open");
  // The callbacks are in place before the reader opens. The two files come after it, because
  // DoAfterDataReaderOpen gives them the layout of the opened reader before StartCreate.
  FDataReader->Open();
  Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  FConvertItem->DoAfterDataReaderOpen();
  Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  FBadFileCreator->StartCreate();
  FPerhapsFile->StartCreate();
  // Taken after CheckColumnCounts has passed, so each index that ConvertOneRecord uses has a field
  // in the writer.
  FReaderColumnCount = FDataReader->GetColumnCount();
}

bool TGridDataConverter::SkipConvert() {
  // Only an exact count of 0 skips the item; an unknown count of -1 does not.
  return FDataReader->GetRecordCount() == 0 && TDBExportSettings::NotCreateEmptyExportFile();
}

void TGridDataConverter::CalcTotalRows() {
  Status().TotalRows = FDataReader->GetRecordCount();
  Status().TotalIsEstimated = FDataReader->IsRecordCountEstimated();
  Debug("CalcTotalRows: " + std::to_string(Status().TotalRows));
}

bool TGridDataConverter::IsTotalUnknown() {
  // Relies on the total stored by CalcTotalRows, so that has to run first.
  return FDataReader->IsRecordCountEstimated() || Status().TotalRows == -1;
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  try {
    // Later items of a folder import do not enter this block: their sources are added to FSources,
    // and rows the writer has not accounted for can still be traced to the file they came from.
    if (FConvertItem->NeedWriterBeforeWork()) {
      Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      RestartRowNumbers();
      FSources.clear();
      FRowNumbers.WriterRestarted();
      FConvertItem->WriterBeforeWork();
    }
    FSources.push_back(Status().SourceDescription);
    Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // With a count of 0 or an unknown one the reader stays where Open left it.
    if (FDataReader->GetRecordCount() > 0) FDataReader->GotoIndex(0);
    Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    ReportRecordError(e.what());
    // The text survives but the type does not: callers see a plain Exception whatever was thrown
    // above.
    throw Exception(e.what());
  }
}

bool TGridDataConverter::HasNext() { return FDataReader->HasNext(); }

void TGridDataConverter::Next() {
  FSkipRecord = false;
  const int64_t before = FDataReader->GetRecordIndex();
  try {
    FDataReader->Next();
  } catch (const std::exception& e) {
    HandleReadError(e.what());
    // A record that could not be read is not written. A reader that stays
    // on the same record would fail forever: end the item instead.
    FSkipRecord = true;
    if (FDataReader->GetRecordIndex() == before) {
      // The record is counted as an error row: it is handled as far as the
      // counts go, so that the rows before it stay counted as converted.
      ++FProcessedCount;
      throw Exception("Read Data Error, at:" + FDataReader->GetPositionText() + ": the reader cannot go on. " +
                      e.what());
    }
  }
}

void TGridDataConverter::ConvertOneRecord() {
  // HandleReadError has already counted and reported this record when Next failed on it.
  if (FSkipRecord) return;
  // A record that cannot be loaded as it was read is rejected whole, never
  // loaded in part.
  const std::string problem = FDataReader->GetRecordError();
  // Asked before NewRow, so nothing of such a record reaches the writer.
  if (!problem.empty()) {
    ++Status().ErrorRows;
    FBadFileCreator->WriteBadRow(true);
    ReportError("Read Data Error, at: " + FDataReader->GetPositionText(), problem);
    return;
  }
  FDataWriter->NewRow();
  for (int i = 0; i < FReaderColumnCount; ++i) {
    std::string_view value;
    try {
      value = FDataReader->FilteredValue(i);
    } catch (const std::exception& e) {
      Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      HandleReadError(e.what());
      return;
    }
    try {
      FDataWriter->SetValue(i, value);
    } catch (const std::exception& e) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      HandleSetValueError(i, value, e.what());
      // Leaving before Write means the row is never handed over, so it gets neither a place nor a
      // row number.
      return;
    }
  }
  // Place and number are noted before Write, because the writer may report rows from inside that
  // call, this one among them.
  NoteRowPlace();
  // The current record is not yet in FProcessedCount, hence the 1: the first record, at count 0,
  // is number 1.
  FRowNumbers.Handed(FProcessedCount + 1);
  try {
    FDataWriter->Write();
  } catch (const EWriterFailure&) {
    throw;  // the item ends; the row was not taken
  } catch (const std::exception& e) {
    // Tested before HandleWriteError raises the count. At one error per record the first 20 are
    // logged in full, the next gives the closing line, and later ones add nothing to the debug log
    // here.
    if (Status().ErrorRows < 20)
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + FDataReader->GetPositionText() + ": " + e.what());
    else if (Status().ErrorRows == 20)
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    HandleWriteError(e);
  }
}

void TGridDataConverter::HandleReadError(const std::string& message) {
  ++Status().ErrorRows;
  ReportError("Read Data Error, at: " + FDataReader->GetPositionText(), message);
}

void TGridDataConverter::HandleSetValueError(int column, std::string_view value, const std::string& message) {
  ++Status().ErrorRows;
  // Columns as the user counts them: 1 for the first.
  const std::string text = "Set Value Error, at " + FDataReader->GetPositionText() + ", Col: " +
                           std::to_string(column + 1) + " [" + FDataReader->GetFieldName(column) + "]" +
                           ", Value: " + std::string(value);
  FBadFileCreator->WriteBadRow();
  ReportError(text, message);
}

// For a batch writer only the count carried by ERowsRejected is added, and any other exception is
// reported without raising ErrorRows. For other writers the current record counts as well: 5
// earlier rows undone plus this one raise ErrorRows by 6.
void TGridDataConverter::HandleWriteError(const std::exception& e) {
  // Rows taken earlier that the failure rejected come with it.
  const auto* rejected = dynamic_cast<const ERowsRejected*>(&e);
  if (rejected) {
    Status().ErrorRows += rejected->GetErrorRowCount();
    // Earlier rows go to the bad file before the current one, which WriteBadRow adds further down,
    // so they stay in the order they were written.
    FBadFileCreator->AppendText(rejected->GetBadRowsText());
  }
  if (FDataWriter->IsBatchWriter()) {
    ReportError(rejected ? rejected->GetErrorText() : std::string(), e.what());
    return;
  }
  ++Status().ErrorRows;
  std::string text = "Write Data Error, at: " + FDataReader->GetPositionText() + "\r\n";
  for (int i = 0; i < FReaderColumnCount; ++i) {
    // The length is that of the trimmed text in bytes: "ab" followed by two blanks shows as 2.
    const std::string v = Trim(FDataReader->GetValue(i));
    text += "Col: " + std::to_string(i + 1) + " [" + FDataReader->GetFieldName(i) + "]  Value: " + v +
            "  Length: " + std::to_string(v.size()) + "\r\n";
  }
  if (rejected && rejected->GetErrorRowCount() > 0)
    text += std::to_string(rejected->GetErrorRowCount()) + " rows written before it were undone with their transaction\r\n";
  FBadFileCreator->WriteBadRow();
  ReportError(text, e.what());
}

void TGridDataConverter::AfterLoop() {
  if (FDataWriter->IsBatchWriter()) {
    try {
      FDataWriter->FlushBatch();
    } catch (const std::exception& e) {
      HandleWriteError(e);
    }
    // Only after the flush, which can still report rows under their old numbers. The next item of
    // a folder import then starts a batch writer's rows at 0 again.
    RestartRowNumbers();
    FRowNumbers.WriterRestarted();
  }
  // Asked after the flush, so that a notice arising from the last batch is included.
  const std::string notice = FDataWriter->TakeNotice();
  if (!notice.empty()) {
    TLog::GetLogger()->Info(notice);
    Status().Message = notice;
    Status().FireMessage();
  }
  // What the reader had to do to the records (padding short ones).
  const std::string readerNotice = FDataReader->TakeNotice();
  if (!readerNotice.empty()) {
    TLog::GetLogger()->Info(readerNotice);
    Status().Message = readerNotice;
    Status().FireMessage();
  }
  DoAfterConvertSome(true);
}

void TGridDataConverter::EndConvert() {
  try {
    // A source without records is still written: for "Replace" the
    // destination ends up empty.
    if (!FStopped && FProcessedCount == 0 && FConvertItem->WriterWorkBegun()) FDataWriter->EndEmptySource();
    if (FConvertItem->NeedWriterAfterWork()) {
      Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      // AfterWork can raise PerhapsCommittedRows through the callback. Comparing with the value
      // before it shows, on success as on failure, whether the progress figures have to be brought
      // up to date.
      const int64_t perhapsBefore = Status().PerhapsCommittedRows;
      try {
        FConvertItem->WriterAfterWork();
        if (Status().PerhapsCommittedRows != perhapsBefore) DoAfterConvertSome(true);
      } catch (const ERowsRejected& e) {
        // A writer whose last commit failed names the rows it undid: they
        // count as rejected.
        if (e.GetErrorRowCount() > 0) {
          Status().ErrorRows += e.GetErrorRowCount();
          FBadFileCreator->AppendText(e.GetBadRowsText());
        }
        if (e.GetErrorRowCount() > 0 || Status().PerhapsCommittedRows != perhapsBefore) DoAfterConvertSome(true);
        throw;
      } catch (...) {
        if (Status().PerhapsCommittedRows != perhapsBefore) DoAfterConvertSome(true);
        throw;
      }
    }
    Debug("TGridDataConverter.EndConvert Done");
    // Checked after the writer's work has ended, since a failed last commit may have just added
    // the first bad rows of the item.
    if (FBadFileCreator->HasBadRows())
      ReportRecordError("Please see the Bad File: " + FBadFileCreator->BadFileName() + ".");
    TIterativeConverter::EndConvert();
  } catch (const std::exception& e) {
    // The exception stops here; the session executor learns of it through this flag and sets the
    // item's status by it.
    FEndWorkFailed = true;
    ReportRecordError(e.what());
  }
}

void TGridDataConverter::Finish() {
  // Each pointer may be null, because Init can fail before setting it.
  if (FBadFileCreator) {
    FBadFileCreator->Finish();
    FBadFileCreator->SetOnSaveError(nullptr);
  }
  if (FPerhapsFile) {
    FPerhapsFile->Finish();
    FPerhapsFile->SetOnSaveError(nullptr);
  }
  if (FDataWriter) {
    // The callbacks hold this converter, while the writer may serve further items or be ended by
    // the session executor, so none may stay behind.
    FDataWriter->SetErrorAllowance(nullptr);
    FDataWriter->SetOnPerhapsCommitted(nullptr);
    FDataWriter->SetNoticeOutput(nullptr);
    FDataWriter->SetWaitCheck(nullptr);
    FDataWriter->SetRowNumbering(nullptr);
  }
  if (FDataReader) FDataReader->Close();
}

void TGridDataConverter::RestartRowNumbers() {
  FRowPlaces.clear();
  // FNextRecord and FNextLine need no reset: with FRowPlaces empty the next row opens an entry in
  // any case.
  FNextRow = 0;
}

void TGridDataConverter::NoteRowPlace() {
  const int64_t record = FDataReader->GetRecordIndex();
  const int64_t line = FDataReader->GetRecordLine();
  const int source = static_cast<int>(FSources.size()) - 1;
  if (FRowPlaces.empty() || record != FNextRecord || line != FNextLine || FRowPlaces.back().Source != source)
    FRowPlaces.push_back({FNextRow, record, line, source});
  ++FNextRow;
  FNextRecord = record + 1;
  FNextLine = line > 0 ? line + 1 : 0;
}

void TGridDataConverter::HandlePerhapsCommitted(const std::vector<int64_t>& rows,
                                                const std::vector<std::string>& texts, const std::string& reason,
                                                const std::string& transaction) {
  if (rows.empty()) return;
  // Told from inside a writer call: nothing may escape into the writer.
  try {
    const auto n = static_cast<int64_t>(rows.size());
    Status().PerhapsCommittedRows += n;
    // Each row with the transaction that holds it (its last value).
    std::string quoted = ",\"";
    // Quotes inside the name are doubled, so a"b becomes "a""b". An empty name still adds a pair
    // of quotes, which keeps the extra column present in each row.
    for (char c : transaction) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    std::string text;
    for (const std::string& t : texts) {
      // The value goes in before the line end: a row 1,x with transaction t1 becomes 1,x,"t1" and
      // then its line break.
      const size_t end = t.ends_with("\r\n") ? t.size() - 2 : t.size();
      text.append(t, 0, end);
      text += quoted;
      text.append(t, end, std::string::npos);
    }
    if (FPerhapsFile) FPerhapsFile->AppendText(text);
    std::string head = "Perhaps committed: " + std::to_string(n) + (n == 1 ? " row" : " rows") +
                       " whose outcome is not known (" + reason + ")";
    if (!transaction.empty()) head += "; the prepared transaction '" + transaction + "' holds them";
    head += "; not written again";
    // Tested after the append, so the file is named only when it really holds rows.
    if (FPerhapsFile && FPerhapsFile->HasBadRows()) head += ", kept in \"" + FPerhapsFile->BadFileName() + "\"";
    ReportPerhapsLine(head + ".");

    // A line per run of consecutive records.
    struct TPlace {
      int64_t Row, Record, Line;
      int Source;
      bool Known;
    };
    auto placeOf = [this](int64_t row) {
      auto it = std::upper_bound(FRowPlaces.begin(), FRowPlaces.end(), row,
                                 [](int64_t r, const TRowPlace& p) { return r < p.Row; });
      // A row outside the numbers handed out since the last restart stays unknown and is reported
      // under the writer's own number.
      if (it == FRowPlaces.begin() || row < 0 || row >= FNextRow) return TPlace{row, 0, 0, -1, false};
      --it;
      const int64_t k = row - it->Row;
      return TPlace{row, it->Record + k, it->Line > 0 ? it->Line + k : 0, it->Source, true};
    };
    const int current = static_cast<int>(FSources.size()) - 1;
    auto lineOf = [&](const TPlace& first, const TPlace& last) {
      std::string s = "Perhaps committed: ";
      const bool one = first.Row == last.Row;
      if (!first.Known) {
        s += one ? "the writer's row " + std::to_string(first.Row)
                 : "the writer's rows " + std::to_string(first.Row) + " to " + std::to_string(last.Row);
        return s;
      }
      s += one ? "record " + std::to_string(first.Record)
               : "records " + std::to_string(first.Record) + " to " + std::to_string(last.Record);
      if (first.Line > 0 && last.Line > 0)
        s += one ? ", beginning on line " + std::to_string(first.Line)
                 : ", beginning on lines " + std::to_string(first.Line) + " to " + std::to_string(last.Line);
      // The source is named only when it is not the current one, as for rows of an earlier file in
      // a folder import.
      if (first.Source != current && first.Source >= 0 && static_cast<size_t>(first.Source) < FSources.size())
        s += ", " + FSources[static_cast<size_t>(first.Source)];
      return s;
    };
    std::vector<int64_t> sorted(rows);
    std::sort(sorted.begin(), sorted.end());
    TPlace first = placeOf(sorted[0]), last = first;
    // Runs one step past the end so that the last run is printed too: rows 3, 4, 5 and 9 give one
    // line for 3 to 5 and one for 9. The list has at least one element, as an empty one returned
    // at the top.
    for (size_t i = 1; i <= sorted.size(); ++i) {
      if (i < sorted.size()) {
        const TPlace p = placeOf(sorted[i]);
        // Lines need not follow each other: a record spread over two lines opens a new entry in
        // FRowPlaces for the next one, yet both belong to one run here. A row number given twice
        // breaks the run.
        const bool goesOn = p.Known == last.Known && p.Row == last.Row + 1 &&
                            (!p.Known || (p.Source == last.Source && p.Record == last.Record + 1));
        if (goesOn) {
          last = p;
          continue;
        }
        ReportPerhapsLine(lineOf(first, last) + ".");
        first = last = p;
      } else {
        ReportPerhapsLine(lineOf(first, last) + ".");
      }
    }
  } catch (const std::exception& e) {
    TLog::GetLogger()->Error(std::string("Rows perhaps committed could not be reported: ") + e.what());
  }
}

void TGridDataConverter::ReportPerhapsLine(const std::string& text) {
  // Set before the event, because its handlers get only the status object and read the text from
  // there. ErrorRows stays untouched, since these rows have a count of their own.
  Status().ErrorText = text;
  Status().FireError();
  TLog::GetLogger()->Error(text);
}
