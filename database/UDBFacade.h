// The main window's handle on the destination database: log on, log off and
// the connected state.
#pragma once

#include <functional>

class TDBObjectFactory;

class TDBFacade {
public:
  // The interactive logon (the logon dialog); true when it connected. Filled
  // in by the interface; without it no dialog opens and the logon fails.
  using TInteractiveLogon = std::function<bool(TDBObjectFactory& factory)>;

  TDBFacade& SetDBObjectFactory(TDBObjectFactory* factory) {
    FFactory = factory;
    return *this;
  }
  void SetInteractiveLogon(TInteractiveLogon logon) { FInteractiveLogon = std::move(logon); }

  // Logs off, then runs the interactive logon; true when connected.
  bool Logon();
  // True when the connection is no longer open.
  bool Logoff();
  bool IsConnected() const;

private:
  TDBObjectFactory* FFactory = nullptr;
  TInteractiveLogon FInteractiveLogon;
};
