/*
 * Converts a recent-logon entry to and from its one-line text.
 */
#include "UStoreInfoDesc.h"

#include "USysUtils.h"

std::string TStoreInfoDesc::GetAsText() const { return SavedAt + "|" + FileName + "|" + Name; }

void TStoreInfoDesc::SetAsText(std::string_view line) {
  SavedAt.clear();
  FileName.clear();
  Name.clear();
  const std::string text = Trim(line);
  if (text.empty()) return;
  std::string* fields[] = {&SavedAt, &FileName, &Name};
  size_t start = 0;
  for (std::string* field : fields) {
    const size_t bar = text.find('|', start);
    *field = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // No further bar means the piece just taken was the last: "a|b" sets SavedAt and FileName and
    // leaves Name empty.
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}
