// How the sessions of one convert type are stored: the file-dialog filter,
// the default extension (without dot) and the INI section of the models.
#pragma once

#include <string>

struct TSessionFileSetting {
  std::string FileFilter;
  std::string FileExt;
  std::string SectionName;
};
