#include "UWritePlan.h"

#include "UDestTableInfo.h"

TWritePlan TWritePlan::For(const TDestTableInfo* table, int wantedSessions) {
  TWritePlan plan;
  if (!table) return plan;
  // A table whose facts cannot all be read may have triggers.
  const bool triggers = table->Triggers || table->FactsUnread;
  const bool alone = !table->SideBySide() || triggers || table->SelfReference;
  plan.Sessions = alone || wantedSessions < 1 ? 1 : wantedSessions;
  plan.KeepOrder = !table->Known || table->AutoIncrement || triggers;
  plan.RunAgain = !triggers;
  plan.BoundToLogon = table->Temporary;
  return plan;
}
