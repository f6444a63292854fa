#include "UDBConvertObjectFactory.h"

#include "UAccessDateFormatParser.h"
#include "UAppSlots.h"
#include "UDB2DateFormatParser.h"
#include "UDBFDateFormatParser.h"
#include "UMsSqlDateFormatParser.h"
#include "UMysqlDateFormatParser.h"
#include "UOracleDateFormatParser.h"
#include "UPostgresDateFormatParser.h"
#include "URedshiftDateFormatParser.h"
#include "USqliteDateFormatParser.h"
#include "UUniDBReader.h"
#include "USysUtils.h"

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReader() const {
  if (const auto& maker = AppSlots().DBReaderMaker) return maker(FConnection, 0);
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(FConnection);
  return reader;
}

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReaderWithBuffer(int dbReadBuffer) const {
  const int rows = ReadBufferRows(dbReadBuffer);
  if (const auto& maker = AppSlots().DBReaderMaker) return maker(FConnection, rows);
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(FConnection);
  reader->SetReadBuffer(rows);
  return reader;
}

std::unique_ptr<TDataWriter> TDBConvertObjectFactory::CreateWriter() const {
  const auto& maker = AppSlots().DBWriterMaker;
  if (!maker) throw Exception("No database writer is available");
  return maker(FConnection);
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& name) {
  if (name == "MySQL") return TDateFormatParser::New<TMysqlDateFormatParser>();
  if (name == "Oracle") return TDateFormatParser::New<TOracleDateFormatParser>();
  if (name == "DB2") return TDateFormatParser::New<TDB2DateFormatParser>();
  if (name == "PostgreSQL") return TDateFormatParser::New<TPostgresDateFormatParser>();
  if (name == "Redshift") return TDateFormatParser::New<TRedshiftDateFormatParser>();
  if (name == "Access") return TDateFormatParser::New<TAccessDateFormatParser>();
  if (name == "DBF") return TDateFormatParser::New<TDBFDateFormatParser>();
  if (name == "SQL Server") return TDateFormatParser::New<TMsSqlDateFormatParser>();
  if (name == "SQLite") return TDateFormatParser::New<TSqliteDateFormatParser>();
  // "Azure SQL", "ODBC" and unknown kinds.
  return TDateFormatParser::New<TDateFormatParser>();
}

int TDBConvertObjectFactory::ReadBufferRows(int dbReadBuffer) {
  return dbReadBuffer >= 1 && dbReadBuffer <= 65535 ? dbReadBuffer : 50;
}

