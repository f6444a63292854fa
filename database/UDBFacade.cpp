/*
 * Passes logging on and off to the factory's logon object; without a factory, Logon fails and the
 * state is not connected.
 */
#include "UDBFacade.h"

#include "UDBObjectFactory.h"
#include "USysUtils.h"

bool TDBFacade::Logon() {
  if (!FFactory) return false;
  FFactory->GetLogon()->Logoff();
  return FFactory->GetLogon()->LogonInteractive();
}

bool TDBFacade::Logoff() {
  if (FFactory) FFactory->GetLogon()->Logoff();
  return !IsConnected();
}

bool TDBFacade::IsConnected() const {
  return FFactory && FFactory->GetConnection() && FFactory->GetConnection()->Connected();
}
