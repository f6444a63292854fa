/*
 * Looks through a stack of filtering readers: GetInnermostReader follows the inner pointers until
 * a cast to the filter type fails, and Describe nests the inner text.
 */
#include "UFilterDataReader.h"

#include "UClassName.h"

TDataReader& TFilterDataReader::GetInnermostReader() const {
  TDataReader* reader = FInnerReader;
  while (auto* filter = dynamic_cast<TFilterDataReader*>(reader)) reader = filter->FInnerReader;
  return *reader;
}

std::string TFilterDataReader::Describe() {
  return "FilterDataReader class " + ClassNameOf(*this) + "\r\n" + " " + FInnerReader->Describe();
}
