/*
 * Makes the objects for one side of a conversion, and a maker registered in AppSlots wins over the
 * built-in class. Readers have a built-in fallback and writers have none. The current connection
 * is passed on at creation, so SetConnection has to come before the Create calls that use it.
 */
#include "UDBConvertObjectFactory.h"

#include "UAccessDateFormatParser.h"
#include "UAppSlots.h"
#include "UDB2DateFormatParser.h"
#include "UDBFDateFormatParser.h"
#include "UDBKind.h"
#include "UMsSqlDateFormatParser.h"
#include "UMysqlDateFormatParser.h"
#include "UOracleDateFormatParser.h"
#include "UPostgresDateFormatParser.h"
#include "URedshiftDateFormatParser.h"
#include "USqliteDateFormatParser.h"
#include "UUniDBReader.h"
#include "USysUtils.h"

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReader() const {
  // The maker receives 0 rows when no buffer size was asked for; the built-in reader below keeps
  // its own setting.
  if (const auto& maker = AppSlots().DBReaderMaker) return maker(FConnection, 0);
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(FConnection);
  return reader;
}

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReaderWithBuffer(int dbReadBuffer) const {
  // Limited before the branch, so a maker and the built-in reader get the same row count.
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
  const std::optional<TDBKind> kind = DBKindOf(name);
  // An unknown name is no error and gets the generic parser.
  if (!kind) return TDateFormatParser::New<TDateFormatParser>();
  switch (*kind) {
    case TDBKind::MySQL:
      return TDateFormatParser::New<TMysqlDateFormatParser>();
    case TDBKind::Oracle:
      return TDateFormatParser::New<TOracleDateFormatParser>();
    case TDBKind::DB2:
      return TDateFormatParser::New<TDB2DateFormatParser>();
    case TDBKind::PostgreSQL:
      return TDateFormatParser::New<TPostgresDateFormatParser>();
    case TDBKind::Redshift:
      return TDateFormatParser::New<TRedshiftDateFormatParser>();
    case TDBKind::Access:
      return TDateFormatParser::New<TAccessDateFormatParser>();
    case TDBKind::DBF:
      return TDateFormatParser::New<TDBFDateFormatParser>();
    case TDBKind::SqlServer:
      return TDateFormatParser::New<TMsSqlDateFormatParser>();
    case TDBKind::SQLite:
      return TDateFormatParser::New<TSqliteDateFormatParser>();
    // These kinds are listed instead of using a default label, which lets a compiler warn when a
    // new kind is not handled.
    case TDBKind::AzureSql:
    case TDBKind::ODBC:
      break;
  }
  // Azure SQL and ODBC: the generic parser.
  return TDateFormatParser::New<TDateFormatParser>();
}

int TDBConvertObjectFactory::ReadBufferRows(int dbReadBuffer) {
  // 1 and 65535 pass unchanged, while 0, -1 and 65536 give 50.
  return dbReadBuffer >= 1 && dbReadBuffer <= 65535 ? dbReadBuffer : 50;
}

