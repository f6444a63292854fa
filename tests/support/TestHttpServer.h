// The local HTTP(S) server of the tests (tests/support/http_test_server.py)
// on 127.0.0.1, serving the files of a folder; stopped with the object.
#pragma once

#include <string>
#include <sys/types.h>

class TTestHttpServer {
public:
  // Serves root. With certFile and keyFile it speaks HTTPS. Throws
  // std::runtime_error when the server does not start.
  explicit TTestHttpServer(const std::string& root, const std::string& certFile = "",
                           const std::string& keyFile = "");
  ~TTestHttpServer();
  TTestHttpServer(const TTestHttpServer&) = delete;
  TTestHttpServer& operator=(const TTestHttpServer&) = delete;

  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>" (or https) + path.
  std::string Url(const std::string& path) const;

private:
  pid_t FPid = -1;
  int FPort = 0;
  bool FTls = false;
};

// Tests reach only 127.0.0.0/8: proxies named in the environment are
// bypassed for the loopback addresses.
void BypassProxiesForLoopback();
