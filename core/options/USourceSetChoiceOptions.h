// The model that chooses the items of a source set (the folder choice of a
// folder import). The N-item source set drives it.
#pragma once

#include <string>

#include "UDataConvertModel.h"
#include "UStringList.h"

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
public:
  // The name relative to the set's root. [name]
  virtual std::string GetRelativeName(const std::string& name) const { return name; }
  // The full path of an item. [name]
  virtual std::string GetFullPath(const std::string& name) const { return name; }
  virtual std::string GetFirstFile() const = 0;
  virtual int GetFileCount() const = 0;
  // Puts item index into the source options (its file and the file-name
  // column flags).
  virtual void ConfigSourceOptions(TSourceOptions& source, int index) = 0;
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual TStringList GetItemNames() const = 0;
  virtual std::string GetDataFolder() const = 0;
  // The name shown for an item. [name]
  virtual std::string GetItemDisplayName(const std::string& name) const { return name; }
  // Runs after all items with the items converted without errors. [nothing]
  virtual void MoveProcessedFiles(const TStringList& convertedItems) {}
};
