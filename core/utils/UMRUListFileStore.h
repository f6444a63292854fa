// A most-recently-used list kept in a plain text file: one entry per line,
// newest first, CR LF line ends, no byte-order mark, no header.
#pragma once

#include <string>
#include <string_view>

#include "UStringList.h"

class TMRUListFileStore {
public:
  // Loads the file when it exists; a missing file gives an empty list and is
  // not created.
  TMRUListFileStore(std::string fileName, int maxCount);

  const std::string& FileName() const { return FFileName; }
  int MaxCount() const { return FMaxCount; }
  const TStringList& Items() const { return FItems; }

  // Inserts item as the newest entry; when the list then holds more than
  // MaxCount entries the oldest one goes (only one); saves the file. No
  // duplicate test: ask Contains first. An item holding a line break would
  // not survive the file and raises Exception.
  void Add(std::string_view item);
  // The entry at index (0 = newest); other indexes raise Exception.
  const std::string& GetItem(int index) const { return FItems[index]; }
  // Deletes the entry at index and saves the file. When the file cannot be
  // written (Add as well) the Exception propagates and the list is unchanged.
  void Delete(int index);
  // True when an entry equals item without regard to letter case.
  bool Contains(std::string_view item) const;
  int Count() const { return FItems.Count(); }

private:
  // Writes items to the file; the list changes only when that succeeded.
  void Save(const TStringList& items) const;

  std::string FFileName;
  int FMaxCount;
  TStringList FItems;
};
