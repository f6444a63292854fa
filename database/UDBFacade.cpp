#include "UDBFacade.h"

#include "UDBObjectFactory.h"
#include "USysUtils.h"

bool TDBFacade::Logon() {
  Logoff();
  if (!FInteractiveLogon || !FFactory) return false;
  return FInteractiveLogon(*FFactory) && IsConnected();
}

bool TDBFacade::Logoff() {
  if (FFactory && FFactory->GetConnection()) FFactory->GetConnection()->Disconnect();
  return !IsConnected();
}

bool TDBFacade::IsConnected() const {
  return FFactory && FFactory->GetConnection() && FFactory->GetConnection()->Connected();
}
