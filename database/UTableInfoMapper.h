// Converts a whole table definition read from a source database into a
// definition for another kind: types through TDBFieldTypeMap, default
// values, indexes and keys. Reached only when a database table is the source
// of a conversion.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UDBFieldTypeMap.h"
#include "UDBKind.h"
#include "UTableInfo.h"

class TDBDictionary;

class TTableInfoMapper {
public:
  // The dictionary of the source database (not owned); may be null, and
  // then Map raises.
  explicit TTableInfoMapper(TDBDictionary* sourceDictionary = nullptr) : FSourceDictionary(sourceDictionary) {}

  // The source table's definition converted for the target kind, renamed to
  // the target schema and table; the caller owns it.
  std::unique_ptr<TTableInfo> Map(const std::string& sourceDBType, const std::string& sourceSchema,
                                  const std::string& sourceTable, const std::string& targetDBType,
                                  const std::string& targetSchema, const std::string& targetTable);
  // The steps of Map after reading, on a definition in hand.
  void MapTableInfo(TTableInfo& info, const std::string& sourceDBType, const std::string& targetDBType);

  TDBFieldTypeMap& FieldTypeMap() { return FFieldTypeMap; }

  // A catalogue default as a plain value: ((0)) gives 0, ('abc') abc,
  // 'abc'::character varying abc, nextval('t_id_seq'::regclass) the empty
  // text, N'x' x.
  static std::string SimplifyDefaultValue(const std::string& value);
  void ConvertDefaultValuesBySourceDBType(TTableInfo& info) const;
  void AdjustTypes(TTableInfo& info) const;
  void ConvertDefaultValuesByDestDBType(TTableInfo& info) const;
  // Drops every index over a column that the target kind cannot index (a
  // large object), also when the index has other columns; such a column
  // loses its primary-key flag. Then every auto-increment column is a key.
  void RemoveLobIndexes(TTableInfo& info) const;

private:
  // A column of this type of the target kind can be in no index.
  bool IsUnindexableType(const std::string& type) const;

  TDBDictionary* FSourceDictionary;
  std::string FSourceDBType;
  std::string FTargetDBType;
  std::optional<TDBKind> FSourceKind;
  std::optional<TDBKind> FTargetKind;
  TDBFieldTypeMap FFieldTypeMap;
};
