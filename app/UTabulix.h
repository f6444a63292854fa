// The text-to-database product family: the source side is text files.
#pragma once

#include "UDBConvertApp.h"

class TTabulix : public TDBConvertApp {
protected:
  TTabulix() = default;
  // Text files have no database: the source kind is empty.
  void InitSourceKind() override { FSourceKind.clear(); }
  // The product's factory: text files and folders into a table.
  void NewSessionObjectFactory() override;
  // The database sides, then the table destination on the destination side.
  void CreateDataObjects() override;
  void FreeDataObjects() override;
};
