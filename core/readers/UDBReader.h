// The database-side base of the reader contract: a table or a query as a
// source. The concrete reader fills the fields below when it opens.
#pragma once

#include <cstdint>
#include <string>

#include "UDataReader.h"
#include "UStringList.h"

class TDBReader : public TDataReader {
public:
  TDBReader();

  // RecordCount.
  int64_t GetRecordCount() override;
  // The number of field names.
  int GetColumnCount() override;
  // "From Table: " + [schema + "."] + table for a table source, otherwise
  // "From Query: " + the SQL text, shortened in the middle when it is longer
  // than 256 characters.
  std::string GetDescription() override;
  // The per-user application folder + the table name in lower case + "_bad.csv".
  std::string GetBadFileName() override;

  // Rows fetched per round trip.
  virtual void SetReadBuffer(int rows) = 0;
  virtual int GetReadBuffer() = 0;

  // "Table" for a table source; any other value means a query.
  const std::string& SourceKind() const { return FSourceKind; }
  const std::string& Sql() const { return FSql; }
  const std::string& Schema() const { return FSchema; }
  const std::string& TableName() const { return FTableName; }
  const TStringList& FieldNames() const { return FFieldNames; }

  void SetSourceKind(std::string value) { FSourceKind = std::move(value); }
  void SetSql(std::string value) { FSql = std::move(value); }
  void SetSchema(std::string value) { FSchema = std::move(value); }
  void SetTableName(std::string value) { FTableName = std::move(value); }

protected:
  std::string FSourceKind;
  std::string FSql;
  std::string FSchema;
  std::string FTableName;
  int64_t FRecordCount = 0;
  TStringList FFieldNames;
};
