// Progress with a maximum and a position, refreshed only at multiples of a
// step.
#pragma once

#include <cstdint>
#include <string>

class TProgressMonitor {
public:
  virtual ~TProgressMonitor() = default;
  virtual void SetMax(int64_t n) = 0;
  virtual void SetPosition(int64_t n) = 0;
  virtual void SetFinalPosition(int64_t n) = 0;
  virtual void Reset() = 0;
  virtual void ShowNotice(const std::string& text) = 0;
  virtual void ShowText(const std::string& text) = 0;

  // 0 becomes 1.
  void SetStep(int64_t n) { FStep = n <= 0 ? 1 : n; }
  int64_t Step() const { return FStep; }
  void SetEstimated(bool value) { FEstimated = value; }
  bool Estimated() const { return FEstimated; }

  int64_t StartTick = 0;
  std::string UnitWord;

protected:
  int64_t FStep = 1;
  bool FEstimated = false;
};
