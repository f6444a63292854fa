// The stream a download is written through: it passes every read and write
// to the stream that holds the data and then reports the percentage reached
// of that stream's size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "UStream.h"

class TStreamAdapter;
using TStreamProgressEvent = std::function<void(TStreamAdapter& sender, int percent)>;

class TStreamAdapter : public TStream {
public:
  // Owns inner; sets its size to expectedSize (a file is reserved at its
  // full length) and its position to 0.
  TStreamAdapter(std::unique_ptr<TStream> inner, int64_t expectedSize);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FInner->Seek(offset, origin); }
  int64_t GetSize() override { return FInner->GetSize(); }
  void SetSize(int64_t size) override { FInner->SetSize(size); }

  // Percent := the inner position / its size * 100 (an empty stream is at
  // 0); then OnProgress.
  virtual void DoProgress();

  int Percent() const { return FPercent; }
  TStream& Inner() { return *FInner; }
  TStreamProgressEvent OnProgress;

private:
  std::unique_ptr<TStream> FInner;
  int FPercent = 0;
};
