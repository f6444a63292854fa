/*
 * Collects log lines in one string and shortens it from the front at intervals.
 */
#include "UMemoryLogAppender.h"

#include "USysUtils.h"

void TMemoryLogAppender::Append(const std::string& text) {
  FText += FormatDateTime("yyyy-mm-dd hh:mm:ss:zzz", Now());
  FText += '\t';
  FText += text;
  FText += "\r\n";
  TrimToCapacity();
}

void TMemoryLogAppender::TrimToCapacity() {
  if (Capacity == 0) return;
  if (AppendCount <= 999) {
    ++AppendCount;
    return;
  }
  AppendCount = 0;
  const size_t cap = static_cast<size_t>(Capacity);
  if (FText.size() <= cap) return;
  // With Capacity 100, a text of 250 characters becomes six dots plus its last 94.
  const size_t keep = cap > 6 ? cap - 6 : 0;
  FText = "......" + FText.substr(FText.size() - keep);
}
