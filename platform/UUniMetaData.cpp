/*
 * Lets the connection's driver write the catalogue query for the kind and restrictions, then runs
 * it through the inner query, connecting first if needed.
 */
#include "UUniMetaData.h"

#include "USysUtils.h"
#include "UUniProvider.h"

void TUniMetaData::Open() {
  TUniConnection* c = FQuery.Connection();
  if (!c) throw Exception("Connection is not defined");
  if (!c->Connected()) c->Connect();
  std::vector<std::string> args;
  std::string sql = c->Driver().MetaDataSql(FKind, FRestrictions, args);
  // The catalogue query has "?" marks; give them names for the query.
  std::string named;
  // Marks are numbered from 0 in order, so "a = ? AND b = ?" becomes "a = :r0 AND b = :r1" and
  // args[i] belongs to :r<i>.
  size_t k = 0;
  for (char ch : sql) {
    if (ch == '?')
      named += ":r" + IntToStr(static_cast<int64_t>(k++));
    else
      named.push_back(ch);
  }
  FQuery.SetSQL(named);
  for (size_t i = 0; i < args.size(); ++i)
    FQuery.ParamByName("r" + IntToStr(static_cast<int64_t>(i))).SetAsString(args[i]);
  FQuery.Open();
}
