/*
 * Plugs TTabulixSessionObjectFactory into the session object factory field of TTabulix.
 */
#include "UTabulix.h"

#include "UTabulixSessionObjectFactory.h"

void TTabulix::NewSessionObjectFactory() {
  FSessionObjectFactory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
}
