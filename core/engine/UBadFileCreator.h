// The rejected-rows file of one convert item. It lies in the per-user folder,
// is created at the first rejected row (UTF-8 with byte-order mark, comma
// delimited, every value double-quoted, a header line when the source has
// one) and is removed again when nothing was written to it.
//
// File names within one run: items of a run whose rejected rows would get
// the same name (the reader's proposal, e.g. "data_bad.txt") take, in the
// order they run, that name, then the name with "_2", "_3", ... before the
// extension ("data_bad_2.txt"). An item takes its name when it rejects its
// first row or ends. So every item's rows stay in a file of their own, e.g.
// when a workspace runs sessions of a/data.csv and b/data.csv, and a run of
// the same sessions maps them to the same names again.
//
// A file of an item's name left by an earlier run is kept as name + ".bak"
// (replacing an older backup): when the item rejects its first row, and
// also when it ends without rejecting any, so that a file of that name only
// ever holds rows of the latest run. The first item of a run that takes a
// name does the same with the numbered files of that name.
//
// Every rejected row is saved to the file before the next one is taken. A
// row (or a failed batch's text) that cannot be saved is taken out of the
// file again and reported through the save-error handler, which the run
// engine turns into an error of the item; without a handler it is an error
// line on the default logger. The conversion goes on.
//
// The same file, under a name of its own beside it, keeps an item's rows
// whose outcome the writer could not find out (see SetNameInPlaceOfBad).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UTxtWriter.h"

class TDataReader;

class TBadFileCreator {
public:
  // One run: the file names that items take while a run lives are not
  // given to another item of it. Runs nest: a run begun while another one
  // lives (each session of a workspace) is part of the outer run.
  class TRun {
  public:
    TRun();
    ~TRun();
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;
  };

  TBadFileCreator();
  ~TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;

  // Takes the reader's proposed file name, header flag and column names.
  // Nothing is created yet.
  void PrepareFromReader(TDataReader* reader);
  // The file takes the reader's proposed name with part in place of its
  // last "_bad" ("_perhaps_committed": "data_perhaps_committed.txt"), or
  // with part added to its stem when it has none; empty, the default, keeps
  // the proposal. Set before PrepareFromReader.
  void SetNameInPlaceOfBad(std::string part) { FNameInPlaceOfBad = std::move(part); }
  // A column after the reader's, named name in the header (rows of the
  // file give its value in the texts appended). Set before
  // PrepareFromReader.
  void SetExtraColumn(std::string name) { FExtraColumn = std::move(name); }
  // A new item starts: nothing written yet.
  void StartCreate();
  // Writes the reader's current record; with allValues every value the
  // record was split into, also values beyond the columns.
  void WriteBadRow(bool allValues = false);
  // Appends a rejected batch's text as it stands.
  void AppendText(const std::string& text);
  // Closes the file, and deletes it when this item created it and wrote
  // nothing to it.
  void Finish();

  // Receives the text of every rejected row or batch that could not be
  // saved, naming its position and the file.
  void SetOnSaveError(std::function<void(const std::string&)> handler) { FOnSaveError = std::move(handler); }

  const std::string& BadFileName() const { return FBadFileName; }
  bool HasBadRows() const { return FHasBadRows; }
  bool Opened() const { return FOpened; }

private:
  // The name of this item's file in this run.
  const std::string& TargetFileName();
  void EnsureOpen();
  // Takes what a failed save left out of the file again.
  void RollBack();
  void SaveFailed(const std::string& what, const std::string& message);

  std::string FBadFileName;
  std::string FProposedName;
  std::string FNameInPlaceOfBad;
  std::string FExtraColumn;
  std::string FTargetName;
  bool FHasBadRows = false;
  bool FOpened = false;
  bool FCreatedFile = false;
  bool FStarted = false;
  int64_t FSavedSize = 0;
  TDataReader* FReader = nullptr;
  std::unique_ptr<TTxtWriter> FWriter;
  int FColumnCount = 0;
  std::function<void(const std::string&)> FOnSaveError;
};
