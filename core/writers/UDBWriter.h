// The database-side base of the writer contract: a writer that works from
// the destination table's structure. The concrete writer of the database
// layer keeps the SQL text creator and hands it the structure through
// TableStructChanged.
#pragma once

#include <string>

#include "UDataWriter.h"

class TDBWriter : public TDataWriter {
public:
  // The destination structure; not owned, null until SetTableStruct.
  TTableStruct* TableStruct() const { return FTableStruct; }
  // Keeps the structure and hands it on through TableStructChanged.
  void SetTableStruct(TTableStruct* tableStruct);

  // The structure's field names (empty without a structure).
  const TStringList& GetFieldNames() override;
  // The structure's load type.
  std::string GetLoadType() const;
  // The database writer works from its destination structure.
  bool NeedSourceTableStruct() override { return false; }
  // True when the structure has a column whose date format is "auto detect".
  bool NeedSourceSample() override;
  // Hands the sample to the structure, which replaces each "auto detect"
  // format by the one detected in that column.
  void ReadSourceSample(const TSampleRows& sample) override;

protected:
  // Called by SetTableStruct after the structure is kept. [nothing]
  virtual void TableStructChanged() {}

private:
  TTableStruct* FTableStruct = nullptr;
};
