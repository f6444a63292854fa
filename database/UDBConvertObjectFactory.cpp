#include "UDBConvertObjectFactory.h"

#include "UDB2DateFormatParser.h"
#include "UMysqlDateFormatParser.h"
#include "UOracleDateFormatParser.h"
#include "UPostgresDateFormatParser.h"
#include "URedshiftDateFormatParser.h"
#include "USysUtils.h"

namespace {

TDBConvertObjectFactory::TReaderMaker& ReaderMaker() {
  static TDBConvertObjectFactory::TReaderMaker maker;
  return maker;
}

TDBConvertObjectFactory::TWriterMaker& WriterMaker() {
  static TDBConvertObjectFactory::TWriterMaker maker;
  return maker;
}

}  // namespace

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReader() const {
  if (!ReaderMaker()) throw Exception("No database reader is available");
  return ReaderMaker()(FConnection, 0);
}

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReaderWithBuffer(int dbReadBuffer) const {
  if (!ReaderMaker()) throw Exception("No database reader is available");
  return ReaderMaker()(FConnection, ReadBufferRows(dbReadBuffer));
}

std::unique_ptr<TDataWriter> TDBConvertObjectFactory::CreateWriter() const {
  if (!WriterMaker()) throw Exception("No database writer is available");
  return WriterMaker()(FConnection);
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& name) {
  if (name == "MySQL") return TDateFormatParser::New<TMysqlDateFormatParser>();
  if (name == "Oracle") return TDateFormatParser::New<TOracleDateFormatParser>();
  if (name == "DB2") return TDateFormatParser::New<TDB2DateFormatParser>();
  if (name == "PostgreSQL") return TDateFormatParser::New<TPostgresDateFormatParser>();
  if (name == "Redshift") return TDateFormatParser::New<TRedshiftDateFormatParser>();
  // "Access", "DBF", "SQL Server" and "SQLite" get their own parsers here
  // once those exist; until then they, "Azure SQL" and "ODBC" use the
  // neutral parser.
  return TDateFormatParser::New<TDateFormatParser>();
}

int TDBConvertObjectFactory::ReadBufferRows(int dbReadBuffer) {
  return dbReadBuffer >= 1 && dbReadBuffer <= 65535 ? dbReadBuffer : 50;
}

void TDBConvertObjectFactory::SetReaderMaker(TReaderMaker maker) { ReaderMaker() = std::move(maker); }
void TDBConvertObjectFactory::SetWriterMaker(TWriterMaker maker) { WriterMaker() = std::move(maker); }
