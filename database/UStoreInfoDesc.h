// One recent-logon entry: when it was saved, its settings file and its
// display name, kept as one line "SavedAt|FileName|Name".
#pragma once

#include <string>
#include <string_view>

class TStoreInfoDesc {
public:
  TStoreInfoDesc() = default;
  TStoreInfoDesc(std::string savedAt, std::string fileName, std::string name)
      : SavedAt(std::move(savedAt)), FileName(std::move(fileName)), Name(std::move(name)) {}

  std::string GetAsText() const;
  // Clears the fields, then fills them from the first three "|"-separated
  // pieces of the trimmed line; missing pieces stay empty.
  void SetAsText(std::string_view line);

  std::string SavedAt;   // "yyyy-mm-dd hh:nn:ss"
  std::string FileName;  // full path of the settings file
  std::string Name;      // display name, such as user@server:port:database
};
