/*
 * Supplies the default answers of the reader contract. They are built on the virtual methods, so a
 * subclass that overrides only Open, GetValue or GetRecordIndex also changes the defaults that
 * call them.
 */
#include "UDataReader.h"

#include "UClassName.h"

int64_t TDataReader::GetRecordIndex() { return FRecordIndex; }

std::string TDataReader::GetPositionText() { return " Row " + std::to_string(GetRecordIndex()); }

bool TDataReader::GetHasHeader() { return FHasHeader; }

std::string TDataReader::Describe() {
  return "DataReader class " + ClassNameOf(*this) + "\r\n" + " Desc: " + GetDescription();
}

void TDataReader::OpenDefault() { Open(); }

void TDataReader::OpenFirst(int64_t) { Open(); }

std::string_view TDataReader::FilteredValue(int i) { return GetValue(i); }

bool TDataReader::IsRecordCountEstimated() { return false; }
