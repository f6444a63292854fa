// The table creator of MySQL: back-quoted names of at most 64 characters,
// lower-cased when cleaned; AUTO_INCREMENT; utf8mb4 tables, so that every
// character of the source (4-byte ones included) can be stored.
#pragma once

#include "UTableCreator.h"

class TMysqlTableCreator : public TTableCreator {
public:
  std::string GetAutoIncrementText() const override { return " AUTO_INCREMENT"; }
  // " default charset utf8mb4 COLLATE utf8mb4_general_ci"
  std::string GetTableSuffix() const override;
  int GetMaxTableNameLength() const override { return 64; }
  int GetMaxFieldNameLength() const override { return 64; }
  // Lower case (ASCII letters).
  std::string NormalizeNameCase(std::string_view name) const override;
  bool SupportsAutoIncrement() const override { return true; }

protected:
  TMysqlTableCreator() = default;
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  // By the current column's type text, compared exactly: "timestamp" takes
  // CURRENT_TIMESTAMP, "date" and "datetime" NOW(), "boolean" and "bit" the
  // value itself when it is a number or true/false; every other default is
  // an escaped string literal.
  std::string GetDefaultClause() const override;
  // 32 types, the default column type "varchar(255)".
  void FillDataTypes() override;
  void FillLobTypes() override;

  template <class T>
  friend std::unique_ptr<T> NewTableCreator();
};
