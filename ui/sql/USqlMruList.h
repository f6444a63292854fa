// The recent SQL files: "sql_file_list.txt" in the per-user folder, newest
// first, at most 10.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class TMRUListFileStore;

class TSqlMruList {
public:
  static constexpr int MaxCount = 10;
  TSqlMruList();
  ~TSqlMruList();
  // The file becomes the newest entry (an entry already there moves up).
  void Add(std::string_view fileName);
  const TMRUListFileStore& Store() const { return *FStore; }
  static std::string FileName();

private:
  std::unique_ptr<TMRUListFileStore> FStore;
};
