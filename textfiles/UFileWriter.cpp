/*
 * Keeps a file name both as given and with its date placeholders replaced, and creates the folder
 * the replaced name needs.
 */
#include "UFileWriter.h"

#include "UPaths.h"
#include "USysUtils.h"
#include "UTimeUtils.h"

void TFileWriter::SetFileName(const std::string& name) {
  FFileName = name;
  FExpandedFileName = name;
  ReplaceDatePlaceholders(FExpandedFileName);
}

void TFileWriter::ForceFolder() {
  const std::string dir = ExtractFileDir(FExpandedFileName);
  if (!dir.empty() && !ForceDirectories(dir))
    throw Exception("Cannot create folder \"" + dir + "\".");
}
