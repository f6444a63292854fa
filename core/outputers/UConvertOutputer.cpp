/*
 * Routes a status object's events to the virtual handlers of the concrete outputer. SetStatus has
 * to come before AttachStatus, which does nothing while FStatus is null.
 */
#include "UConvertOutputer.h"

void TConvertOutputer::AttachStatus() {
  if (!FStatus) return;
  // Each lambda holds a bare this, so the outputer must outlive every event the status raises.
  FStatus->OnError = [this](TConvertStatus& s) { HandleError(s); };
  FStatus->OnMessage = [this](TConvertStatus& s) { HandleMessage(s); };
  FStatus->OnStart = [this](TConvertStatus& s) { HandleStart(s); };
  FStatus->OnFinish = [this](TConvertStatus& s) { HandleFinish(s); };
  FStatus->OnProgress = [this](TConvertStatus& s) { HandleProgress(s); };
}
