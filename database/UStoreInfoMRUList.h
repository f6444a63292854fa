// The recent entries of one category (such as the recent logons "mysql"),
// newest first, at most MaxCount of them, kept in the list file
// <per-user folder>/recent_<category>_list.txt. Each entry names a settings
// file that the list deletes when it drops the entry.
#pragma once

#include <cstdint>
#include <string>

#include "UStoreInfoDesc.h"
#include "UStringList.h"

class TStoreInfoMRUList {
public:
  // Loads the list file when it exists.
  TStoreInfoMRUList(const std::string& category, int32_t maxCount);

  static std::string ListFileName(const std::string& category);

  int Count() const { return FItems.Count(); }
  int32_t MaxCount() const { return FMaxCount; }
  const std::string& FileName() const { return FFileName; }
  // Fills entry from the line at index (0 = newest).
  void GetItem(int index, TStoreInfoDesc& entry) const;
  // Puts the entry on top: drops older entries of the same name and the
  // entries beyond MaxCount, deleting their settings files, and rewrites the
  // list file.
  void Add(const TStoreInfoDesc& entry);
  // The settings file stored for that name (exact letter case), or "".
  std::string FindFile(const std::string& name) const;

private:
  static std::string EscapeName(const std::string& name);
  void SaveList() const;
  void DeleteSettingsFile(const std::string& fileName, const TStoreInfoDesc& keep) const;

  int32_t FMaxCount;
  std::string FFileName;
  TStringList FItems;  // the list file's lines
  TStringList FIndex;  // escaped name=settings file
};
