// An outputer that reacts to a converter's status events.
#pragma once

#include "UConvertStatus.h"
#include "UOutputer.h"

class TConvertOutputer : public TOutputer {
public:
  TConvertOutputer* SetStatus(TConvertStatus* status) {
    FStatus = status;
    return this;
  }
  TConvertStatus* Status() const { return FStatus; }
  // Points the status's five events at the handlers below.
  void AttachStatus() override;

  virtual void HandleError(TConvertStatus& status) = 0;
  virtual void HandleMessage(TConvertStatus& status) = 0;
  virtual void HandleStart(TConvertStatus& status) = 0;
  virtual void HandleFinish(TConvertStatus& status) = 0;
  virtual void HandleProgress(TConvertStatus& status) = 0;

protected:
  TConvertStatus* FStatus = nullptr;
};
