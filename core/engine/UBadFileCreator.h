// The rejected-rows file of one convert item. It lies in the per-user folder,
// is created at the first rejected row (UTF-8 with byte-order mark, comma
// delimited, every value double-quoted, a header line when the source has
// one) and is removed again when nothing was written to it. Errors with the
// file are logged at debug level and never stop the conversion.
#pragma once

#include <memory>
#include <string>

#include "UTxtWriter.h"

class TDataReader;

class TBadFileCreator {
public:
  TBadFileCreator();
  ~TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;

  // Forgets the files created by earlier runs: within one run a file that an
  // earlier item created is continued, never replaced. The run engine calls
  // it when a run starts.
  static void BeginRun();

  // Takes the reader's proposed file name, header flag and column names.
  // Nothing is created yet.
  void PrepareFromReader(TDataReader* reader);
  // A new item starts: nothing written yet.
  void StartCreate() { FHasBadRows = false; }
  // Writes the reader's current record; with allValues every value the
  // record was split into, also values beyond the columns.
  void WriteBadRow(bool allValues = false);
  // Appends a rejected batch's text as it stands.
  void AppendText(const std::string& text);
  // Closes the file, and deletes it when this item created it and wrote
  // nothing to it.
  void Finish();

  const std::string& BadFileName() const { return FBadFileName; }
  bool HasBadRows() const { return FHasBadRows; }
  bool Opened() const { return FOpened; }

private:
  void EnsureOpen();

  std::string FBadFileName;
  bool FHasBadRows = false;
  bool FOpened = false;
  bool FCreatedFile = false;
  TDataReader* FReader = nullptr;
  std::unique_ptr<TTxtWriter> FWriter;
  int FColumnCount = 0;
};
