// The reader contract over a database: runs a table's select text or a
// user's query (a text that does not begin with "select" runs as a script,
// whose last select gives the rows) and hands the rows out as texts, column
// by column. Results are read forward-only unless the text declares
// variables, in blocks of GetReadBuffer rows, so that a large table streams
// with memory that does not grow with its rows. The record count comes from
// the platform where the dialect allows counting the query, else from a
// separate count statement, else it is -1 (read until HasNext is false).
//
// Values are read into buffers kept from record to record: reading a record
// allocates nothing once the buffers have grown to the longest values.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UDBHelper.h"
#include "UDBKind.h"
#include "UDBReader.h"
#include "UUniQuery.h"
#include "UUniScript.h"

class TLobConvertOptions;

class TUniDBReader : public TDBReader {
public:
  // Forward-only, 50 rows per fetch, fixed-length texts untrimmed, the
  // platform's record count on.
  TUniDBReader();
  ~TUniDBReader() override;

  // Binds the query and the script and makes the dialect of the
  // connection's provider.
  virtual void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FQuery.Connection(); }

  void SetReadBuffer(int rows) override { FQuery.SetFetchRows(rows); }
  int GetReadBuffer() override { return FQuery.FetchRows(); }

  // Runs the SQL text (see the class comment), takes the field names when
  // none are set and counts the records.
  void Open() override;
  // A table source reads its SQL text limited to n rows by the dialect; a
  // query source ("Query") is never rewritten and opens as Open does.
  void OpenFirst(int64_t n) override;
  // Clears the field names, closes the query, the record count becomes 0.
  void Close() override;
  // i > 0: reads records until the record index reaches i, the data ends or
  // the index is already past i. i = 0: raises "Query is not active" or
  // "Query is end" when there is no row to read, else the index becomes 0.
  void GotoIndex(int64_t i) override;
  bool HasNext() override { return !FQuery.Eof(); }
  // Reads the record at the cursor and moves to the next.
  void Next() override;
  std::string GetFieldName(int i) override;
  std::string_view GetValue(int i) override;
  // The value with large objects saved to files when the large-object
  // options ask for it (the file's path stands for the value).
  std::string_view FilteredValue(int i) override;

  // The record count by the cheapest safe means (see the class comment).
  virtual void CountRecords();

  // Large-object options (not owned); with a TBlobUnloadOptions whose
  // ToSeparateFile is set, binary and text large objects go to files.
  void SetLobOptions(TLobConvertOptions* options) { FLobOptions = options; }
  // Date and time values as "yyyy-mm-dd hh:nn:ss" texts (off by default).
  void SetDateAsText(bool value) { FDateAsText = value; }

  TUniQuery& Query() { return FQuery; }
  const TDBHelper* Helper() const { return FHelper.get(); }

private:
  bool SavesLobs() const;
  void ReadRecord();
  void ReadField(int i, std::string& out, bool saveLobs);
  bool CanCount(const std::string& sql);
  bool IsProvider(TDBKind kind) const;
  // The count rule for the text about to run; a separate count statement
  // runs here, before the result opens.
  void PrepareCount(const std::string& sql);
  void CountRecordsOf(const std::string& sql, std::optional<bool> canCount);
  int64_t CountByQuery(const std::string& sql);
  void RunSelect();
  void AfterOpen();
  void ScriptError(const Exception& e, const std::string& sql);

  TUniQuery FQuery;
  TUniScript FScript;
  std::unique_ptr<TDBHelper> FHelper;
  std::vector<std::string> FValues;
  std::vector<std::string> FFileValues;
  TLobConvertOptions* FLobOptions = nullptr;
  bool FDateAsText = false;
  // The text that ran (the SQL text, or the limited text of OpenFirst).
  std::string FOpenSql;
  bool FCanCount = true;
  // The count taken before a streaming result was opened (-2: none).
  int64_t FEarlyCount = -2;
};
