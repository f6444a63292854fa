// The command-line run's outputer: errors, notices and each item's totals go
// as lines to the log file.
#pragma once

#include "UConvertOutputer.h"

class TLogConvertOutputer : public TConvertOutputer {
public:
  void HandleError(TConvertStatus& status) override { WriteLine(status.ErrorText); }
  void HandleMessage(TConvertStatus& status) override { WriteLine(status.Message); }
  void HandleStart(TConvertStatus&) override {}
  void HandleProgress(TConvertStatus&) override {}
  // The two descriptions (when both are known), then
  // "<n> records    Elapsed: hh:nn:ss.zzz", ".  <e> rows can not convert."
  // when rows failed and ".  <p> rows perhaps committed." when the outcome
  // of rows is not known.
  void HandleFinish(TConvertStatus& status) override;
};
