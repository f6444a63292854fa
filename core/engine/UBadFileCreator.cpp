/*
 * Writes the rejected rows of one item to a file that is created on demand and cut back when a
 * save fails. The calls run PrepareFromReader, StartCreate, then WriteBadRow or AppendText as rows
 * are rejected, and Finish. Both writing methods go through EnsureOpen, which picks the name,
 * backs up an older file and opens the writer. FSavedSize records how much of the file is
 * complete, and the names taken in a run are shared by all creators of the process.
 */
#include "UBadFileCreator.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "ConvertFileUtils.h"
#include "UDataReader.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
// Full names already taken by items; TargetFileName adds to it, and only the start of an outermost
// run empties it.
std::set<std::string>& FilesOfThisRun() {
  static std::set<std::string> files;
  return files;
}

int& RunDepth() {
  static int depth = 0;
  return depth;
}

// The settings that stay the same for every item; the header and the column names follow in
// PrepareFromReader.
std::unique_ptr<TTxtWriter> NewWriter() {
  auto w = std::make_unique<TTxtWriter>();
  w->SetEncoding("UTF-8 + BOM");
  w->SetDelimiter(",");
  w->SetQuoteChar('"');
  return w;
}

void Debug(const std::string& text) { TLog::GetLogger()->Debug(text); }

// An earlier run's file of that name becomes name + ".bak", replacing an
// older backup.
void KeepAsBackup(const std::string& name) {
  if (!FileExists(name)) return;
  const std::string backup = name + ".bak";
  if (std::rename(name.c_str(), backup.c_str()) != 0)
    throw Exception("Cannot rename \"" + name + "\" to \"" + backup + "\". " + std::strerror(errno));
}

// The first item of a run that takes a name: files that later items of an
// earlier run took ("<stem>_<n><ext>") hold none of this run's rows.
void KeepNumberedFilesAsBackup(const std::string& stem, const std::string& ext) {
  const std::string folder = ExtractFilePath(stem);
  const std::string prefix = ExtractFileName(stem) + "_";
  // Names are gathered before any rename, because changing a folder while iterating over it may or
  // may not show up in the iteration.
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be read sets ec and ends the loop quietly.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // At least one character must lie between prefix and extension: "data_bad_.txt" is skipped,
    // and the length taken by substr below cannot wrap around.
    if (!name.starts_with(prefix) || !name.ends_with(ext) || name.size() <= prefix.size() + ext.size()) continue;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
    // Only digits count, so for "data_bad" the file "data_bad_2.txt" is taken and
    // "data_bad_old.txt" is left alone.
    if (number.find_first_not_of("0123456789") == std::string::npos) names.push_back(std::move(name));
  }
  for (const std::string& name : names) {
    // Caught per file, so one that cannot be renamed does not keep the others from being backed
    // up.
    try {
      KeepAsBackup(folder + name);
    } catch (const std::exception& e) {
      Debug(std::string("Keep bad file as backup error: ") + e.what());
    }
  }
}
}  // namespace

TBadFileCreator::TRun::TRun() {
  // A workspace raises the depth from 0 to 1 and clears the names; a session inside it goes from 1
  // to 2 and keeps them.
  if (RunDepth()++ == 0) FilesOfThisRun().clear();
}

TBadFileCreator::TRun::~TRun() { --RunDepth(); }

TBadFileCreator::TBadFileCreator() : FWriter(NewWriter()) {}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::PrepareFromReader(TDataReader* reader) {
  // The reader is not owned; it must stay alive while rows are written, since values and positions
  // are read from it then.
  FReader = reader;
  FProposedName = reader->GetBadFileName();
  if (!FNameInPlaceOfBad.empty()) {
    const std::string name = ExtractFileName(FProposedName);
    const std::string stem = name.substr(0, name.size() - ExtractFileExt(name).size());
    // Searched in the stem alone, so a folder name with "_bad" is untouched. With the part "_p",
    // "a_bad_bad2.csv" is split at 5 and becomes "a_bad_p2.csv".
    const size_t at = stem.rfind("_bad");
    const std::string folder = FProposedName.substr(0, FProposedName.size() - name.size());
    FProposedName = folder + (at == std::string::npos ? stem + FNameInPlaceOfBad
                                                      : stem.substr(0, at) + FNameInPlaceOfBad + stem.substr(at + 4)) +
                    name.substr(stem.size());
  }
  FBadFileName = FProposedName;
  FTargetName.clear();
  // The count leaves out the extra column, so WriteBadRow sets no value for it.
  FColumnCount = reader->GetColumnCount();
  TStringList names;
  for (int i = 0; i < FColumnCount; ++i) names.Add(reader->GetFieldName(i));
  if (!FExtraColumn.empty()) names.Add(FExtraColumn);
  FWriter->SetWriteHeader(reader->GetHasHeader());
  FWriter->SetFieldNames(names);
  FWriter->SetSourceFieldNames(names);
}

void TBadFileCreator::StartCreate() {
  FHasBadRows = false;
  FStarted = true;
}

const std::string& TBadFileCreator::TargetFileName() {
  if (FTargetName.empty()) {
    const std::string first = GetAppDataDir() + ExtractFileName(FProposedName);
    const std::string ext = ExtractFileExt(first);
    const std::string stem = first.substr(0, first.size() - ext.size());
    // Tested before the name is taken: once an item of this run holds it, the numbered files may
    // be this run's own.
    if (!FilesOfThisRun().count(first)) KeepNumberedFilesAsBackup(stem, ext);
    FTargetName = first;
    // With "data_bad.txt" and "data_bad_2.txt" taken, n stops at 3. The result is kept in
    // FTargetName, so later calls for the same item do not take another name.
    for (int n = 2; FilesOfThisRun().count(FTargetName); ++n) FTargetName = stem + "_" + std::to_string(n) + ext;
    FilesOfThisRun().insert(FTargetName);
  }
  return FTargetName;
}

void TBadFileCreator::EnsureOpen() {
  if (FOpened) {
    // After an appended batch text, or a row that could not be saved, the
    // file is continued, never replaced.
    if (!FWriter->IsOpen()) FWriter->OpenForAppend();
    return;
  }
  FHasBadRows = false;
  FBadFileName = TargetFileName();
  FWriter->SetFileName(FBadFileName);
  try {
    // Must come before BeforeWork, which would otherwise meet the earlier run's file; if the
    // rename fails, nothing is created.
    KeepAsBackup(FBadFileName);
  } catch (const std::exception& e) {
    Debug(std::string("Create bad file error: ") + e.what());
    throw;
  }
  try {
    FWriter->BeforeWork();
    // Counts what BeforeWork wrote, so rolling back the first row leaves that part in place.
    FSavedSize = FWriter->Flush();
  } catch (const std::exception& e) {
    Debug(std::string("Create bad file error: ") + e.what());
    // Whatever lies under the name now was made here: the earlier run's
    // file is the backup.
    FWriter->Abandon();
    DeleteFile(FBadFileName);
    throw;
  }
  // Kept apart from FOpened, which Finish clears before it decides whether to delete the file.
  FCreatedFile = true;
  FOpened = true;
}

void TBadFileCreator::RollBack() {
  if (!FOpened) return;  // a file that could not be created is gone again
  FWriter->Abandon();
  // With 120 bytes saved and a failed row reaching byte 135, the file is cut to 120 again.
  if (::truncate(FBadFileName.c_str(), FSavedSize) != 0)
    Debug("Cannot cut \"" + FBadFileName + "\" back to its saved rows. " + std::strerror(errno));
}

void TBadFileCreator::SaveFailed(const std::string& what, const std::string& message) {
  Debug("Write bad file error: " + message);
  const std::string text =
      what + " could not be saved in the rejected-rows file \"" + TargetFileName() + "\": " + message;
  if (FOnSaveError)
    FOnSaveError(text);
  else
    TLog::GetLogger()->Error(text);
}

// Does not pass on a failed save: the row is rolled back and reported, and the next call tries
// again, creating the file if that had failed.
void TBadFileCreator::WriteBadRow(bool allValues) {
  try {
    EnsureOpen();
    if (allValues) {
      FWriter->WriteValues(FReader->GetRecordValueCount(), [this](int i) { return FReader->GetRecordValue(i); });
    } else {
      FWriter->NewRow();
      for (int i = 0; i < FColumnCount; ++i) FWriter->SetValue(i, FReader->GetValue(i));
      FWriter->Write();
    }
    // Flushed for each row, so FSavedSize lies at the end of a complete row and FHasBadRows is set
    // only after the save.
    FSavedSize = FWriter->Flush();
    FHasBadRows = true;
  } catch (const std::exception& e) {
    RollBack();
    SaveFailed("The rejected row at" + (FReader ? FReader->GetPositionText() : std::string()), e.what());
  }
}

void TBadFileCreator::AppendText(const std::string& text) {
  // A failed batch that named no rejected row leaves the file as it is.
  if (text.empty()) return;
  try {
    EnsureOpen();
    // The writer finishes first, because the text is appended to the file by name and not through
    // it; the next EnsureOpen reopens it if needed.
    FWriter->AfterWork();
    AppendTextToFile(text, FBadFileName);
    FSavedSize += static_cast<int64_t>(text.size());
    FHasBadRows = true;
  } catch (const std::exception& e) {
    RollBack();
    // Used only for the message: two line ends give "2 rejected rows", and a text without one
    // still counts as 1.
    const auto rows = std::max<std::ptrdiff_t>(1, std::count(text.begin(), text.end(), '\n'));
    SaveFailed(std::to_string(rows) + (rows == 1 ? " rejected row" : " rejected rows") +
                   " of a failed batch ending at" + (FReader ? FReader->GetPositionText() : std::string()),
               e.what());
  }
}

void TBadFileCreator::Finish() {
  if (FOpened) {
    // Cleared before closing, so a failed close still leaves the creator ready for the next item.
    FOpened = false;
    try {
      FWriter->AfterWork();
    } catch (const std::exception& e) {
      Debug(std::string("Close bad file error: ") + e.what());
      const std::string text = "The rejected-rows file \"" + FBadFileName + "\" could not be closed: " + e.what();
      if (FOnSaveError)
        FOnSaveError(text);
      else
        TLog::GetLogger()->Error(text);
    }
  }
  // Also reached when the file was created but its rows all failed to save; such a file is
  // deleted.
  if (!FHasBadRows) {
    if (FCreatedFile) {
      DeleteFile(FBadFileName);
    } else if (FStarted && FReader) {
      // An item without rejected rows: a file of its name holds an earlier
      // run's rows, which must not pass for this run's.
      try {
        // TargetFileName takes the name even though nothing is written, so numbering does not
        // depend on which items had rejected rows.
        KeepAsBackup(TargetFileName());
      } catch (const std::exception& e) {
        Debug(std::string("Keep bad file as backup error: ") + e.what());
      }
    }
  }
  FCreatedFile = false;
  FStarted = false;
  // The next item must choose its own name. FBadFileName and FHasBadRows stay, so callers can
  // still read them after Finish.
  FTargetName.clear();
}
