#include "UWritePlan.h"

#include "UDestTableInfo.h"

TWritePlan TWritePlan::For(const TDestTableInfo* table, int wantedSessions) {
  TWritePlan plan;
  if (!table) return plan;
  const bool alone = !table->SideBySide() || table->Triggers || table->SelfReference;
  plan.Sessions = alone || wantedSessions < 1 ? 1 : wantedSessions;
  plan.KeepOrder = !table->Known || table->AutoIncrement || table->Triggers;
  plan.RunAgain = !table->Triggers;
  plan.BoundToLogon = table->Temporary;
  return plan;
}
