// Converts a native column type of one database kind into a native type of
// another, through a common vocabulary of 23 type names ("char", "nvarchar",
// "clob", "bigint", ... "other"), then applies the target kind's length
// rules. The eight kinds are those of TVanticFieldTypeMap; other names
// select no table, and an unselected side gives empty types.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "UDBHelper.h"
#include "UDBKind.h"
#include "UStringList.h"

class TUniConnection;

class TDBFieldTypeMap {
public:
  TDBFieldTypeMap();
  ~TDBFieldTypeMap();

  // Keeps the name and selects that kind's to-common table (a name outside
  // the eight kinds keeps the table selected before).
  void SetSourceDBType(const std::string& dbTypeName);
  // As SetSourceDBType for the from-common table; then replaces the target
  // dialect by the one of the name (none for a kind without a dialect).
  void SetTargetDBType(const std::string& dbTypeName);
  // The destination connection, whose server version decides SQL Server's
  // large types; without one the version counts as 12.
  void SetTargetConnection(TUniConnection* connection) { FTargetConnection = connection; }

  // column=type pairs converted in order (a copy with the same-kind fixes
  // when source and target are the same kind); then the target dialect's
  // create-table rewrite, when the target has a dialect.
  TStringList ConvertTypes(const TStringList& columnTypes);
  std::string ConvertType(const std::string& type);

  // Trimmed, lower-cased, cut before the first "(" unless it holds "(max)".
  static std::string GetBaseTypeName(std::string_view type);
  // Bare character types get "(255)", a length that is no number "(255)";
  // then the target kind's limits (MySQL: a varchar over 16383 characters
  // becomes text).
  std::string ApplyLengthRules(const std::string& type) const;
  int GetSqlServerMajorVersion() const;

private:
  void FixSameKindTypes(TStringList& list) const;

  std::array<TStringList, 8> FToCommon;
  std::array<TStringList, 8> FFromCommon;
  const TStringList* FSource = nullptr;
  const TStringList* FTarget = nullptr;
  std::string FSourceName;
  std::string FTargetName;
  std::optional<TDBKind> FSourceKind;
  std::optional<TDBKind> FTargetKind;
  std::unique_ptr<TDBHelper> FTargetHelper;
  TUniConnection* FTargetConnection = nullptr;
};
