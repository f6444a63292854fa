// One column while a CREATE TABLE text is built.
#pragma once

#include <string>

class TFieldInfo {
public:
  std::string Name;
  std::string FieldType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;
};
