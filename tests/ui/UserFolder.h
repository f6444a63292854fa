// A fresh per-user folder (XDG_DATA_HOME) for one test: settings, recent
// lists and conf.ini start empty and go with the object.
#pragma once

#include <cstdlib>
#include <string>

#include "TestSupport.h"

class TUserFolderScope {
public:
  TUserFolderScope() {
    const char* old = std::getenv("XDG_DATA_HOME");
    FOld = old ? old : "";
    setenv("XDG_DATA_HOME", FDir.Path().c_str(), 1);
  }
  ~TUserFolderScope() { setenv("XDG_DATA_HOME", FOld.c_str(), 1); }
  // The per-user folder of the program, with a trailing "/".
  std::string AppFolder() const { return FDir.Path() + "/"; }

private:
  TTempDir FDir;
  std::string FOld;
};
