// A TCP proxy on 127.0.0.1 in front of a MySQL/MariaDB server, for tests of
// what the program does when the network fails at a chosen moment: it
// relays every connection to the server unchanged until a rule says to cut
// the connection or to hold back an answer.
//
//   TTestTcpProxy proxy(TTestDb::Host(), TTestDb::Port());
//   const int lostCommit = proxy.AddRule(TProxyConnections::Only(1), TProxyTrigger::Query("COMMIT"),
//                                        TProxyFault::CutAfterServerAnswers());
//   ... connect to 127.0.0.1:proxy.Port(), commit ...
//   EXPECT_EQ(proxy.Fired(lostCommit), 1);
//
// The rules look at the packets the client sends (3-byte little-endian
// length, 1-byte sequence id, payload). A command is a packet with sequence
// id 0 after the login (the server's greeting, the client's answer, any
// further authentication packets, up to the server's OK); a COM_QUERY's
// payload is 0x03 and the statement's text.
//
// The proxy speaks no TLS: it clears the CLIENT_SSL capability (and
// CLIENT_COMPRESS, whose packets it could not read) in the server's greeting
// as it passes, so that the client sees a server without either. A client
// that insists on TLS then fails to log on.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Which connections a rule applies to, by their number: the proxy numbers
// the connections it accepts from 1, in the order it accepts them.
struct TProxyConnections {
  int First = 1;
  bool AndLater = true;
  static TProxyConnections Only(int number) { return {number, false}; }
  static TProxyConnections From(int number) { return {number, true}; }
  static TProxyConnections Any() { return {1, true}; }
};

// The command a rule acts on: the nth COM_QUERY (from 1) whose text starts
// with a prefix (case-insensitive, after leading blanks), the nth execution
// of a prepared statement (COM_STMT_EXECUTE, or MariaDB's
// COM_STMT_BULK_EXECUTE for array-bound rows), or the nth command of any
// kind. Commands are counted on each connection separately, from the later
// of the connection's start and the time the rule was added.
struct TProxyTrigger {
  std::string QueryPrefix;  // empty: any command (or, Executions, any execution)
  int Nth = 1;
  bool Executions = false;
  static TProxyTrigger Query(std::string prefix, int nth = 1) { return {std::move(prefix), nth, false}; }
  static TProxyTrigger Command(int nth) { return {std::string(), nth, false}; }
  static TProxyTrigger Execution(int nth) { return {std::string(), nth, true}; }
};

// What happens to that command.
struct TProxyFault {
  enum class TKind {
    // Forwards the command, waits for the first packet of the server's
    // answer (all of the answer to a statement that answers OK or ERR, such
    // as COMMIT), drops it and closes both sockets: the server did the work,
    // the client never hears of it.
    CutAfterServerAnswers,
    // Closes both sockets without forwarding the command.
    CutBeforeForward,
    // Forwards the command; when the server's answer begins to arrive, holds
    // all of it back for HoldMs milliseconds before relaying it, then goes on
    // as usual.
    HoldAnswer,
    // Holds the command (and what the client sends after it) back for
    // HoldMs milliseconds, then forwards it and goes on as usual: the test
    // acts on the server meanwhile (Fired tells that the hold began).
    HoldCommand,
    // A network partition: closes the client's socket without forwarding
    // the command, and keeps the server's open, silent, until the proxy is
    // destroyed: the server keeps the session (and what it holds) as if
    // its client were still there.
    Partition,
  };
  TKind Kind = TKind::CutBeforeForward;
  int HoldMs = 0;
  static TProxyFault CutAfterServerAnswers() { return {TKind::CutAfterServerAnswers, 0}; }
  static TProxyFault CutBeforeForward() { return {TKind::CutBeforeForward, 0}; }
  static TProxyFault HoldAnswer(int milliseconds) { return {TKind::HoldAnswer, milliseconds}; }
  static TProxyFault HoldCommand(int milliseconds) { return {TKind::HoldCommand, milliseconds}; }
  static TProxyFault Partition() { return {TKind::Partition, 0}; }
};

class TTestTcpProxy {
public:
  // Listens on a free port of 127.0.0.1 and relays each connection to
  // targetHost:targetPort. Throws std::runtime_error when it cannot listen.
  // A connection whose target cannot be reached is closed at once.
  TTestTcpProxy(const std::string& targetHost, int targetPort);
  // Stops relaying and closes every socket.
  ~TTestTcpProxy();
  TTestTcpProxy(const TTestTcpProxy&) = delete;
  TTestTcpProxy& operator=(const TTestTcpProxy&) = delete;

  int Port() const { return FPort; }
  // From now on, gives each new connection in the server's greeting a
  // number of the proxy's own (the server's plus offset), as a proxy that
  // answers the logon itself does: the number the client learns at logon
  // is then not the one the server knows the session by.
  void ShiftGreetingNumbers(uint32_t offset) { FGreetingShift.store(offset); }
  // How many connections the proxy has accepted so far.
  int Connections() const { return FConnections.load(); }

  // Adds a rule at any time and returns its id (from 1). A rule fires once
  // in all: on the trigger's nth command of the first connection that gets
  // that far. With everyTime it fires on the nth matching command and every
  // later one, on every connection it applies to. When several rules fire
  // on one command, the one added first acts.
  int AddRule(TProxyConnections connections, TProxyTrigger trigger, TProxyFault fault, bool everyTime = false);
  // How often the rule has fired. Throws std::out_of_range for an unknown id.
  int Fired(int ruleId) const;

private:
  struct TRule;
  struct TLink;

  // The fault for a command of a link, if a rule fires on it; counts the
  // command for every rule it matches.
  std::optional<TProxyFault> Match(TLink& link, const std::string& payload);
  void Run();
  void Accept(std::vector<std::unique_ptr<TLink>>& links);
  void PumpClient(TLink& link);
  static void PumpServer(TLink& link);

  std::string FTargetHost;
  int FTargetPort = 0;
  int FPort = 0;
  int FListenFd = -1;
  int FWakeFd = -1;  // an eventfd that stops the loop
  std::atomic<int> FConnections{0};
  std::atomic<uint32_t> FGreetingShift{0};
  mutable std::mutex FRulesLock;
  std::vector<std::unique_ptr<TRule>> FRules;
  std::thread FThread;
};
