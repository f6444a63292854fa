// A text in memory as a stream.
#pragma once

#include <string>

#include "UStream.h"

// The position starts at 0 even when text is given, so a first write overwrites that text instead
// of appending. DataString returns a reference, which follows later writes.
class TStringStream : public TStream {
public:
  explicit TStringStream(std::string text = std::string()) : FData(std::move(text)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t size) override;

  const std::string& DataString() const { return FData; }

private:
  std::string FData;
  int64_t FPosition = 0;
};
