#include "TestTcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

using TClock = std::chrono::steady_clock;

constexpr unsigned char kComQuery = 0x03;
constexpr unsigned char kComStmtExecute = 0x17;
constexpr unsigned char kComStmtBulkExecute = 0xfa;
constexpr unsigned kClientCompress = 0x0020;
constexpr unsigned kClientSsl = 0x0800;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

unsigned char Byte(const std::string& s, size_t at) { return static_cast<unsigned char>(s[at]); }

// The size of the first whole packet at the front of buffer, header
// included; 0 while it has not all arrived.
size_t WholePacket(const std::string& buffer) {
  if (buffer.size() < 4) return 0;
  const size_t length = Byte(buffer, 0) | Byte(buffer, 1) << 8 | Byte(buffer, 2) << 16;
  return buffer.size() >= 4 + length ? 4 + length : 0;
}

// Clears CLIENT_SSL and CLIENT_COMPRESS in a server's greeting packet
// (protocol 10: version, server version text and NUL, connection id (4),
// scramble (8), filler (1), then the lower two bytes of the capabilities),
// and adds shift to the connection id.
void ClearServerCapabilities(std::string& packet, uint32_t shift) {
  if (packet.size() < 5 || Byte(packet, 4) != 10) return;  // an ERR packet instead of a greeting
  const size_t nul = packet.find('\0', 5);
  if (nul == std::string::npos) return;
  if (shift != 0 && packet.size() >= nul + 5) {
    uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = id << 8 | Byte(packet, nul + 1 + static_cast<size_t>(i));
    id += shift;
    for (size_t i = 0; i < 4; ++i) packet[nul + 1 + i] = static_cast<char>((id >> (8 * i)) & 0xff);
  }
  const size_t at = nul + 1 + 4 + 8 + 1;
  if (packet.size() < at + 2) return;
  unsigned capabilities = Byte(packet, at) | Byte(packet, at + 1) << 8;
  capabilities &= ~(kClientSsl | kClientCompress);
  packet[at] = static_cast<char>(capabilities & 0xff);
  packet[at + 1] = static_cast<char>(capabilities >> 8);
}

// Sends what the socket takes of buffer; false when the peer is gone.
bool Flush(int fd, std::string& buffer) {
  while (!buffer.empty()) {
    const ssize_t n = ::send(fd, buffer.data(), buffer.size(), MSG_NOSIGNAL);
    if (n > 0) {
      buffer.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

// Appends what has arrived on the socket to buffer; false at the end of
// the stream or on an error (buffer keeps what arrived before).
bool Receive(int fd, std::string& buffer) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      buffer.append(chunk, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof chunk) return true;
    } else if (n == 0) {
      return false;
    } else if (errno != EINTR) {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
}

void TuneSocket(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A connected socket to host:port, or -1.
int ConnectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) CloseFd(fd);
  }
  ::freeaddrinfo(found);
  return fd;
}

bool StartsWithNoCase(std::string_view text, std::string_view upperPrefix) {
  if (text.size() < upperPrefix.size()) return false;
  for (size_t i = 0; i < upperPrefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(upperPrefix[i])) return false;
  return true;
}

}  // namespace

struct TTestTcpProxy::TRule {
  TProxyConnections Connections;
  std::string UpperPrefix;
  int Nth = 1;
  bool Executions = false;
  TProxyFault Fault;
  bool EveryTime = false;
  int Fired = 0;
};

struct TTestTcpProxy::TLink {
  enum class TState {
    Relay,        // both ways
    CutOnAnswer,  // a command went on; its answer ends the connection
    HoldOnAnswer, // a command went on; its answer is to be held back
    Holding,      // the answer waits in the socket until HoldUntil
    HoldingCommand,  // a command waits in Held until HoldUntil
    Closing,      // a peer has gone: what is left goes out, then both close
    Partitioned,  // the client's side is closed; the server's stays, silent
  };
  int Number = 0;
  int Client = -1;
  int Server = -1;
  std::string ClientIn;  // from the client, not yet looked at
  std::string ToServer;
  std::string ServerIn;  // from the server, not yet looked at
  std::string ToClient;
  bool Greeted = false;   // the server's greeting has passed
  uint32_t GreetingShift = 0;  // added to the connection id in the greeting
  bool LoggedOn = false;  // the server's OK to the logon has passed: commands follow
  std::map<size_t, int> Matches;  // rule index -> commands of this link it matched
  TState State = TState::Relay;
  int HoldMs = 0;
  TClock::time_point HoldUntil;
  std::string Held;  // a command held back
  bool Done = false;  // both sockets are to close now

  ~TLink() {
    CloseFd(Client);
    CloseFd(Server);
  }
};

TTestTcpProxy::TTestTcpProxy(const std::string& targetHost, int targetPort)
    : FTargetHost(targetHost), FTargetPort(targetPort) {
  FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool listening = FListenFd >= 0 && FWakeFd >= 0 &&
                         ::bind(FListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         ::listen(FListenFd, 64) == 0 &&
                         ::getsockname(FListenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!listening) {
    const std::string reason = std::strerror(errno);
    CloseFd(FListenFd);
    CloseFd(FWakeFd);
    throw std::runtime_error("test proxy cannot listen on 127.0.0.1: " + reason);
  }
  FPort = ntohs(address.sin_port);
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    CloseFd(FListenFd);
    CloseFd(FWakeFd);
    throw;
  }
}

TTestTcpProxy::~TTestTcpProxy() {
  const uint64_t one = 1;
  while (::write(FWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  FThread.join();
  CloseFd(FListenFd);
  CloseFd(FWakeFd);
}

int TTestTcpProxy::AddRule(TProxyConnections connections, TProxyTrigger trigger, TProxyFault fault, bool everyTime) {
  if (connections.First < 1 || trigger.Nth < 1 || fault.HoldMs < 0)
    throw std::invalid_argument("test proxy rule: connection and command numbers count from 1");
  auto rule = std::make_unique<TRule>();
  rule->Connections = connections;
  rule->UpperPrefix = std::move(trigger.QueryPrefix);
  for (char& c : rule->UpperPrefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  rule->Nth = trigger.Nth;
  rule->Executions = trigger.Executions;
  rule->Fault = fault;
  rule->EveryTime = everyTime;
  std::lock_guard lock(FRulesLock);
  FRules.push_back(std::move(rule));
  return static_cast<int>(FRules.size());
}

int TTestTcpProxy::Fired(int ruleId) const {
  std::lock_guard lock(FRulesLock);
  if (ruleId < 1 || static_cast<size_t>(ruleId) > FRules.size())
    throw std::out_of_range("test proxy: no rule " + std::to_string(ruleId));
  return FRules[static_cast<size_t>(ruleId) - 1]->Fired;
}

std::optional<TProxyFault> TTestTcpProxy::Match(TLink& link, const std::string& payload) {
  const bool query = !payload.empty() && static_cast<unsigned char>(payload[0]) == kComQuery;
  const bool execution = !payload.empty() && (static_cast<unsigned char>(payload[0]) == kComStmtExecute ||
                                              static_cast<unsigned char>(payload[0]) == kComStmtBulkExecute);
  std::string_view text;
  if (query) {
    text = std::string_view(payload).substr(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  }
  std::optional<TProxyFault> acting;
  std::lock_guard lock(FRulesLock);
  for (size_t i = 0; i < FRules.size(); ++i) {
    TRule& rule = *FRules[i];
    const TProxyConnections& c = rule.Connections;
    if (c.AndLater ? link.Number < c.First : link.Number != c.First) continue;
    if (!rule.UpperPrefix.empty() && !(query && StartsWithNoCase(text, rule.UpperPrefix))) continue;
    if (rule.Executions && !execution) continue;
    const int seen = ++link.Matches[i];
    const bool fires = rule.EveryTime ? seen >= rule.Nth : seen == rule.Nth && rule.Fired == 0;
    if (fires && !acting) {
      ++rule.Fired;
      acting = rule.Fault;
    }
  }
  return acting;
}

// Passes the client's whole packets on to the server while the link relays,
// acting on the commands that a rule fires on.
void TTestTcpProxy::PumpClient(TLink& link) {
  while (link.State == TLink::TState::Relay && !link.Done) {
    const size_t size = WholePacket(link.ClientIn);
    if (size == 0) break;
    std::string packet = link.ClientIn.substr(0, size);
    link.ClientIn.erase(0, size);
    std::optional<TProxyFault> fault;
    if (link.LoggedOn && Byte(packet, 3) == 0) fault = Match(link, packet.substr(4));
    if (fault && fault->Kind == TProxyFault::TKind::CutBeforeForward) {
      link.Done = true;
      break;
    }
    if (fault && fault->Kind == TProxyFault::TKind::Partition) {
      Flush(link.Server, link.ToServer);  // the commands before it reach the server
      CloseFd(link.Client);
      link.ClientIn.clear();
      link.ToClient.clear();
      link.State = TLink::TState::Partitioned;
      break;
    }
    if (fault && fault->Kind == TProxyFault::TKind::HoldCommand) {
      link.Held = std::move(packet);
      link.State = TLink::TState::HoldingCommand;
      link.HoldUntil = TClock::now() + std::chrono::milliseconds(fault->HoldMs);
      break;
    }
    link.ToServer += packet;
    if (fault && fault->Kind == TProxyFault::TKind::CutAfterServerAnswers) {
      link.State = TLink::TState::CutOnAnswer;
    } else if (fault) {
      link.State = TLink::TState::HoldOnAnswer;
      link.HoldMs = fault->HoldMs;
    }
  }
}

// Passes what came from the server on to the client: packet by packet up to
// the end of the logon (the greeting loses its TLS and compression
// capabilities), then as it comes, except an answer that ends the link.
void TTestTcpProxy::PumpServer(TLink& link) {
  while (!link.LoggedOn) {
    const size_t size = WholePacket(link.ServerIn);
    if (size == 0) return;
    std::string packet = link.ServerIn.substr(0, size);
    link.ServerIn.erase(0, size);
    if (!link.Greeted) {
      link.Greeted = true;
      ClearServerCapabilities(packet, link.GreetingShift);
    } else if (packet.size() > 4 && Byte(packet, 4) == 0x00) {
      link.LoggedOn = true;
    }
    link.ToClient += packet;
  }
  if (link.State == TLink::TState::CutOnAnswer) {
    if (WholePacket(link.ServerIn) > 0) link.Done = true;  // the answer is dropped with the link
    return;
  }
  link.ToClient += link.ServerIn;
  link.ServerIn.clear();
}

void TTestTcpProxy::Accept(std::vector<std::unique_ptr<TLink>>& links) {
  for (;;) {
    const int client = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    auto link = std::make_unique<TLink>();
    link->Client = client;
    link->Number = ++FConnections;
    link->GreetingShift = FGreetingShift.load();
    link->Server = ConnectTo(FTargetHost, FTargetPort);
    if (link->Server < 0) continue;  // the client sees its connection closed
    TuneSocket(link->Client);
    TuneSocket(link->Server);
    links.push_back(std::move(link));
  }
}

void TTestTcpProxy::Run() {
  using TState = TLink::TState;
  std::vector<std::unique_ptr<TLink>> links;
  std::vector<pollfd> polls;
  for (;;) {
    polls.assign(2, pollfd{});
    polls[0] = {FWakeFd, POLLIN, 0};
    polls[1] = {FListenFd, POLLIN, 0};
    int timeoutMs = -1;
    const auto now = TClock::now();
    for (const auto& link : links) {
      if (link->State == TState::Partitioned) {
        polls.push_back({-1, 0, 0});
        polls.push_back({-1, 0, 0});
        continue;
      }
      const bool closing = link->State == TState::Closing;
      const short clientEvents = static_cast<short>((closing ? 0 : POLLIN) | (link->ToClient.empty() ? 0 : POLLOUT));
      const bool readServer = !closing && link->State != TState::Holding;
      const short serverEvents = static_cast<short>((readServer ? POLLIN : 0) | (link->ToServer.empty() ? 0 : POLLOUT));
      polls.push_back({clientEvents ? link->Client : -1, clientEvents, 0});
      polls.push_back({serverEvents ? link->Server : -1, serverEvents, 0});
      if (link->State == TState::Holding || link->State == TState::HoldingCommand) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(link->HoldUntil - now).count();
        const int wait = static_cast<int>(std::max<long long>(0, left));
        timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
      }
    }
    if (::poll(polls.data(), polls.size(), timeoutMs) < 0 && errno != EINTR) break;
    if (polls[0].revents) break;
    if (polls[1].revents & POLLIN) Accept(links);

    for (size_t i = 0; i < links.size() && 2 + 2 * i < polls.size(); ++i) {
      TLink& link = *links[i];
      if (link.State == TState::Partitioned) continue;
      const short fromClient = polls[2 + 2 * i].revents;
      const short fromServer = polls[3 + 2 * i].revents;
      if (link.State != TState::Closing && (fromClient & (POLLIN | POLLHUP | POLLERR))) {
        const bool open = Receive(link.Client, link.ClientIn);
        PumpClient(link);
        if (!open && !link.Done) link.State = TState::Closing;
      }
      if (!link.Done && link.State != TState::Closing && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
        if (link.State == TState::HoldOnAnswer) {
          link.State = TState::Holding;  // the answer stays in the socket for now
          link.HoldUntil = TClock::now() + std::chrono::milliseconds(link.HoldMs);
        } else if (link.State != TState::Holding) {
          const bool open = Receive(link.Server, link.ServerIn);
          PumpServer(link);
          if (!open && !link.Done) {
            if (link.State == TState::CutOnAnswer) link.Done = true;
            else link.State = TState::Closing;
          }
        }
      }
      if (link.State == TState::HoldingCommand && TClock::now() >= link.HoldUntil) {
        link.State = TState::Relay;
        link.ToServer += link.Held;
        link.Held.clear();
        PumpClient(link);  // what the client sent in the meantime
      }
      if (link.State == TState::Holding && TClock::now() >= link.HoldUntil) {
        link.State = TState::Relay;
        PumpClient(link);  // what the client sent in the meantime
      }
      if (link.Done || link.State == TState::Partitioned) continue;
      if (!Flush(link.Server, link.ToServer) || !Flush(link.Client, link.ToClient)) link.Done = true;
      if (link.State == TState::Closing && link.ToServer.empty() && link.ToClient.empty()) link.Done = true;
    }
    std::erase_if(links, [](const auto& link) { return link->Done; });
  }
}
