// How many errors a run tolerates and where its log goes.
#pragma once

#include <cstdint>
#include <string>

#include "UDataConvertModel.h"

class TConvertMiscOptions : public TDataConvertModel {
public:
  // What loading a section without "ErrorsToAllow" gives.
  static constexpr int64_t DefaultErrorsToAllow = 50;
  // Error count above which a run stops; 0 (or less) means no limit. A new
  // model holds 0 (a fresh wizard shows 0) until a page or a session file
  // sets it; loading a section without the key gives DefaultErrorsToAllow.
  int64_t ErrorsToAllow = 0;
  // Path of the run's log file.
  std::string LogFile;

  // Writes "ErrorsToAllow", then "LogFile".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A missing or empty "ErrorsToAllow" gives DefaultErrorsToAllow; a value that is not a
  // 32-bit whole number stops the load with an error naming the key.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};
