/*
 * Starts a Python script as a child process and learns from it which port it listens on. The
 * child's standard output is a pipe, and the constructor waits for the first line on it and parses
 * that as the port. Url builds addresses from this port, and the destructor ends and reaps the
 * child.
 */
#include "TestHttpServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"

TTestHttpServer::TTestHttpServer(const std::string& root, const std::string& certFile, const std::string& keyFile)
    : FTls(!certFile.empty()) {
  BypassProxiesForLoopback();
  const std::string script = SourceDir() + "/tests/support/http_test_server.py";
  std::vector<std::string> args = {"python3", script, root};
  if (FTls) args.insert(args.end(), {"--cert", certFile, "--key", keyFile});
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  FPid = ::fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // execvp wants a null-terminated array of writable pointers; these point into args, which must
    // stay unchanged until then.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp("python3", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  FPort = std::atoi(line.c_str());
  // A child that exits before printing leaves line empty, and atoi makes 0 of that. The destructor
  // does not run after a throwing constructor, so the child is reaped here.
  if (FPort <= 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
    throw std::runtime_error("the test HTTP server did not start (" + script + ")");
  }
}

TTestHttpServer::~TTestHttpServer() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
}

std::string TTestHttpServer::Url(const std::string& path) const {
  return std::string(FTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort) + path;
}

void BypassProxiesForLoopback() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}
