// An appender that keeps time-stamped lines in memory, trimmed to a capacity.
#pragma once

#include <cstdint>
#include <string>

#include "ULogAppender.h"

class TMemoryLogAppender : public TLogAppender {
public:
  // Adds "yyyy-mm-dd hh:mm:ss:zzz" + TAB + text as one line, then trims.
  void Append(const std::string& text) override;
  // All lines, each ended by CR LF.
  const std::string& GetText() const { return FText; }
  // Removes every line; AppendCount keeps its value.
  void Clear() { FText.clear(); }

  // Appends since the last size check.
  int32_t AppendCount = 0;
  // Characters kept at a size check; 0 means unlimited.
  int32_t Capacity = 0;

protected:
  // Measures the text at the 1001st append and at every 1001st after; a text
  // longer than Capacity is cut to "......" + its last Capacity - 6 characters.
  void TrimToCapacity();

private:
  std::string FText;
};
