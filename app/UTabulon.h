// The product: text files into MySQL tables.
#pragma once

#include "UTabulix.h"

class TTabulon : public TTabulix {
public:
  // The display name, also the interface's application title.
  static constexpr const char* DisplayName = "Tabulon";

  // The application object; the first call builds it.
  static TTabulon* GetInstance();

  std::string KindText() const override { return "TxtToMy"; }

protected:
  TTabulon() = default;
  friend class TConvertApp;
};
