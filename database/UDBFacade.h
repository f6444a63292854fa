// The main window's handle on the destination database: log on, log off and
// the connected state.
#pragma once

#include <functional>

class TDBObjectFactory;

class TDBFacade {
public:

  TDBFacade& SetDBObjectFactory(TDBObjectFactory* factory) {
    FFactory = factory;
    return *this;
  }

  // Logs off, then logs on through the logon dialog; true when connected.
  bool Logon();
  // True when the connection is no longer open.
  bool Logoff();
  bool IsConnected() const;

private:
  TDBObjectFactory* FFactory = nullptr;
};
