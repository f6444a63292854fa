// Ends the statement a write session runs now (MySQL: KILL QUERY), from a
// connection of its own to the same server: the way Stop ends a load that
// waits for the server, and the way a statement of a lost session is ended.
//
// Its connection is opened before it is needed, when the write sessions
// are (Take): at the moment of Stop an account at its connection limit
// could open none. A statement is ended only where the session's number on
// its server is known for sure: the number the server gives the session
// (CONNECTION_ID()) must equal the one its connection was given at logon
// (else something between answers the logon for the server, a proxy, whose
// numbers name other sessions), and the interrupting connection must be on
// the same server (host name, port, server id and the server's unique id).
// Otherwise nothing is ended, and End says why.
#pragma once

#include <memory>
#include <string>

#include "UUniProvider.h"

class TSessionWorker;
class TUniConnection;

class TSessionInterrupter {
public:
  // Takes connection (open) as the one that ends statements.
  void Take(std::unique_ptr<TUniConnection> connection);
  // Why there is no connection, when Take got none.
  void SetUnavailable(std::string why) { FUnavailable = std::move(why); }
  // Closes its connection.
  void Close() noexcept;
  bool Available() const { return FConnection != nullptr; }

  // Ends the statement worker's session runs now, if any: empty when it
  // did (or there was nothing to end), else why it did not.
  std::string End(const TSessionWorker& worker);

private:
  std::unique_ptr<TUniConnection> FConnection;
  TUniServerSession FOwn;  // its own session, as its server knows it
  std::string FUnavailable;
};
