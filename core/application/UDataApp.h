// The application layer that publishes run-wide numbers.
#pragma once

#include <cstdint>

#include "UApp.h"

class TDBLogonOption;

class TDataApp : public TApp {
public:
  // The object in the application-object slot as a TDataApp; raises
  // "TDataApp not create." when there is none.
  static TDataApp* GetInstance();

  // Publishes the progress-step cap.
  void Init() override;

  // The logon settings of each side, or nullptr for a side without a database.
  virtual TDBLogonOption* GetSourceLogonOption() = 0;
  virtual TDBLogonOption* GetDestLogonOption() = 0;

  // The number of records between two progress steps at most; read by the
  // progress outputer. 0 until Init has run.
  static int64_t ProgressStepCap();

protected:
  TDataApp() = default;
};
