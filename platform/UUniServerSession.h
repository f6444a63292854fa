// A session as the server that runs it knows it (see
// TUniConnection::ServerSession).
#pragma once

#include <cstdint>
#include <string>

struct TUniServerSession {
  std::string Server;  // the server, in its own words; empty: unknown
  int64_t Number = 0;  // the session's number there; 0: unknown
};
