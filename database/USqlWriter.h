// Writes the rows of a conversion as SQL statements into a script file
// instead of executing them: for the load type "Replace" first
// "delete from <table>;" (written with the first row, or at the end of a
// source without records: a script of a load whose rows all failed leaves
// the table as it was), then one statement per row (INSERT, UPDATE or
// upsert by load type, in the destination's dialect, every value written as
// an SQL literal), each ended by ";" and CR LF, after the byte-order mark of
// the encoding.
//
// MySQL text literals are written with backslash escapes: the script is
// meant for a server whose sql_mode does not include NO_BACKSLASH_ESCAPES.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UFlatFileWriter.h"
#include "USqlCreator.h"

class TSqlWriter : public TFlatFileWriter {
public:
  TSqlWriter();
  ~TSqlWriter() override;

  TSqlCreator& SqlCreator() const { return *FSqlCreator; }

  // Hands the destination structure to the creator; the writer's field
  // names become the structure's. The structure is not owned.
  void SetTableStruct(TTableStruct* tableStruct);

  // Creates the file (folders made, an existing file kept as ".bak", the
  // byte-order mark written) and prepares the row statement. An empty encoding name writes UTF-8; a name
  // that is not one of the writing encodings is refused.
  void BeforeWork() override;
  void NewRow() override;
  // Converts the value as the database writer would and keeps its SQL
  // literal for the column's places in the statement; raises (the row is
  // rejected) for a value the column cannot take, so that the script never
  // fails on the server for a row counted as converted.
  void SetValue(int i, std::string_view value) override;
  // Writes the current statement, after the delete statement of "Replace"
  // for the first row.
  void Write() override;
  // "Replace" of a source without records: the delete statement alone.
  void EndEmptySource() override;

  // The file writer's handling, then the source's number columns for the
  // creator.
  void InitBySourceTableStruct(const TTableStruct& source) override;
  bool NeedSourceSample() override { return true; }
  void ReadSourceSample(const TSampleRows& sample) override;

private:
  void SetTableStruct(const TTableStruct* tableStruct) override;
  void WriteDelete();

  std::unique_ptr<TSqlCreator> FSqlCreator;
  TTableStruct* FDestStruct = nullptr;
  TStatementTemplate FTemplate;  // the row statement, split once
  std::vector<std::string> FLiterals;  // per column: the current row's literal
  std::vector<char> FNulls;            // per column: the current row's value is null
  std::string FStatement;
  bool FDeletePending = false;
};
