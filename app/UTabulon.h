// The product: text files into MySQL tables.
#pragma once

#include "UTabulix.h"

class TTabulon : public TTabulix {
public:
  // The display name, also the interface's application title.
  static constexpr const char* DisplayName = "Tabulon";

  // Builds the application object, owned by the caller; raises the silent
  // abort when one exists already or its start-up fails.
  static TOwner<TTabulon> Create();
  // The application object; raises "TApp not create." when there is none.
  static TTabulon* GetInstance();

  std::string KindText() const override { return "TxtToMy"; }

protected:
  TTabulon() = default;
  friend class TConvertApp;
};
