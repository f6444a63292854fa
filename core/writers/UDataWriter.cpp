#include "UDataWriter.h"

#include "UClassName.h"
#include "UStringList.h"

std::string TDataWriter::Describe() {
  return "DataWriter class " + ClassNameOf(*this) + "\r\n" + " Desc: " + GetDescription();
}

int TDataWriter::GetFieldCount() { return GetFieldNames().Count(); }
