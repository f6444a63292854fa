// The SQL Server dialect (also Azure SQL).
#pragma once

#include "UDBHelper.h"

class TMsSqlDBHelper : public TDBHelper {
public:
  // Square brackets, every "]" inside doubled; a name that already is one
  // whole bracketed identifier stays as it is.
  std::string QuoteName(std::string_view name) const override;
  int GetCommitCount() const override { return 100; }
  // if not exists (...) insert ... else update ... (every field assigned).
  std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                           const TStringList& fieldNames, const TStringList& paramExprs) const override;
  // "convert(" + column type + ",:" + name + ")".
  std::string GetParamExpr(std::string_view paramName, std::string_view columnDBType) const override;
  std::string GetLobParamExpr(std::string_view paramName, std::string_view columnDBType) const override;
  bool UseStringToDateFunction() const override { return false; }
  std::string GetServerTimeSql() const override { return "select getdate()"; }
  // "select top n" + the text behind the first "select".
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;
  std::string GetBlobTypeNames() const override { return "IMAGE, VARBINARY(MAX)"; }
  std::string GetClobTypeNames() const override { return "[N]TEXT, [N]VARCHAR(MAX)"; }
  std::string GetNClobTypeNames() const override { return "NVARCHAR(MAX)"; }

  // "select top " + n + the text behind the first "select" (matched in lower
  // case as written); a text without "select" stays as it is.
  static std::string SelectTop(std::string_view sql, int rowCount);
};
