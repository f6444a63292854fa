// The reader, writer and date-format parser of one side of a conversion.
// The reader is the database reader (TUniDBReader) unless a maker is
// registered; the writers are made by their own units, which register a
// maker here. The factory hands them the side's connection.
#pragma once

#include <memory>
#include <string>

#include "UDataReader.h"
#include "UDataWriter.h"
#include "UDateFormatParser.h"

class TUniConnection;

class TDBConvertObjectFactory {
public:
  TDBConvertObjectFactory& SetConnection(TUniConnection* connection) {
    FConnection = connection;
    return *this;
  }
  TUniConnection* Connection() const { return FConnection; }

  // A database reader on the side's connection.
  std::unique_ptr<TDataReader> CreateReader() const;
  // A reader fetching ReadBufferRows(dbReadBuffer) rows per round trip.
  std::unique_ptr<TDataReader> CreateReaderWithBuffer(int dbReadBuffer) const;
  std::unique_ptr<TDataWriter> CreateWriter() const;
  // The date-format parser of a kind; the neutral parser for "Azure SQL",
  // "ODBC" and any kind without one of its own.
  static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& dbTypeName);

  // The setting when it lies in 1..65535, else 50.
  static int ReadBufferRows(int dbReadBuffer);

private:
  TUniConnection* FConnection = nullptr;
};
