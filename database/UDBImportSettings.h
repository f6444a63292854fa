// The program-wide import settings of the per-user "config.ini", section
// [DBImport]: the type given to new columns whose type is empty and the
// decimal separator that number texts are read with.
#pragma once

#include <string>

class TDBImportSettings {
public:
  TDBImportSettings() = delete;

  // "DefaultFieldType" (default empty).
  static const std::string& DefaultFieldType();
  static void SetDefaultFieldType(const std::string& value);
  // "DecimalSeparator": the system's decimal separator unless the file
  // names another one.
  static char DecimalSeparator();
  static void SetDecimalSeparator(char value);

  // Once when the program starts: the system separator, then the file's
  // values when the file exists. Also makes the number parser read its
  // configured separator from here.
  static void Load();
  // Writes both keys (the separator as a one-character text), keeping the
  // file's other sections; an existing file is first kept as ".bak".
  static void Save();

  // The per-user "config.ini".
  static std::string FileName();
};
