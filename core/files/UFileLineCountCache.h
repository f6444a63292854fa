// The program-wide line counts: each file is counted once for as long as its
// modification time and size stay the same.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "UTxtFileLineCounter.h"

class TFileLineCountCache {
public:
  // The count of the file: the stored one when the file's stamp is unchanged,
  // otherwise counted now and stored. File names are compared exactly.
  TCountLineResult GetLineCount(const std::string& fileName);
  void Clear();

private:
  struct TEntry {
    TCountLineResult Result;
    std::string Stamp;
  };
  std::mutex FLock;
  std::map<std::string, TEntry> FEntries;
};

// The program's one cache; it lives until the end of the program.
TFileLineCountCache& FileLineCountCache();
