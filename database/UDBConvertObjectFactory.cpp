#include "UDBConvertObjectFactory.h"

#include "UAccessDateFormatParser.h"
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
  if (ReaderMaker()) return ReaderMaker()(FConnection, 0);
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(FConnection);
  return reader;
}

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReaderWithBuffer(int dbReadBuffer) const {
  const int rows = ReadBufferRows(dbReadBuffer);
  if (ReaderMaker()) return ReaderMaker()(FConnection, rows);
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(FConnection);
  reader->SetReadBuffer(rows);
  return reader;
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

void TDBConvertObjectFactory::SetReaderMaker(TReaderMaker maker) { ReaderMaker() = std::move(maker); }
void TDBConvertObjectFactory::SetWriterMaker(TWriterMaker maker) { WriterMaker() = std::move(maker); }
