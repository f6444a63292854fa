/*
 * Drives TSSHConnection against a live throwaway sshd and watches it from outside: which host key
 * questions it asks, which local port it listens on, and whether bytes come back unchanged through
 * it. The fixture takes a lock, gives the key storage an empty folder and replaces the
 * confirmation dialog with a recorded answer, so a test starts with no known hosts. Small socket
 * helpers then occupy ports, read the kernel's listener tables or echo data at the far end. A
 * tunnel has to be configured before Connect, and its local port is read back afterwards because
 * it may have moved.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppSlots.h"
#include "USSHConnection.h"
#include "USysUtils.h"

namespace {

// Points the per-user folder (and so the key storage) at a fresh folder and
// restores the confirmation hook afterwards. The servers are the run's
// throwaway sshd (an RSA 2048 host key) and its twin with an ed25519 key.
class SshTunnel : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_SSHD();
    // Held for the whole test, because the tests expect exact port numbers from 4217 on and a
    // second process running them at the same time would shift the results.
    FLock = std::make_unique<TTestFileLock>("sshd-tests");  // the tunnel's fixed local ports
    ::setenv("XDG_DATA_HOME", FHome.Path().c_str(), 1);
    // Answers from AnswerOk at the moment of the call, so a test chooses accept or cancel by
    // setting the flag before Connect. Questions then shows how often the user would have been
    // asked, and with what text.
    FSlots->SSHConfirm = [this](const std::string& question) {
      Questions.push_back(question);
      return AnswerOk;
    };
  }

  // Only sets properties; nothing is opened until Connect. The SSH port is a parameter so that a
  // test can reach the twin server under the same host name, which is the name keys are looked up
  // by.
  static void Configure(TSSHConnection& c, int sshPort, const std::string& password, int destPort) {
    c.SetSSHHost(TTestSsh::Host());
    c.SetSSHPort(sshPort);
    c.SetSSHUserName(TTestSsh::User());
    c.SetSSHPassword(password);
    c.SetDestPort(destPort);
  }
  // Connects with the right credentials, so an exception here fails the calling test. Tests that
  // pass 9 as the destination never connect to the tunnel's local end.
  static std::unique_ptr<TSSHConnection> Open(int destPort) {
    auto c = std::make_unique<TSSHConnection>();
    Configure(*c, TTestSsh::Port(), TTestSsh::Password(), destPort);
    c->Connect();
    return c;
  }

  // Declared first and so destroyed last: the lock is released only after the other members are
  // gone.
  std::unique_ptr<TTestFileLock> FLock;
  TTempDir FHome;
  TScopedAppSlots FSlots;
  std::vector<std::string> Questions;
  bool AnswerOk = true;
};


// Holds 127.0.0.1:port open as a listener for the object's life.
class THeldPort {
public:
  // Does not throw when the port is taken. The result is left in Held, which a test has to check
  // before it relies on the port being occupied.
  explicit THeldPort(int port) {
    FFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Like the tunnel's listener: connections of earlier tests that linger
    // in TIME_WAIT do not count as holding the port.
    const int on = 1;
    ::setsockopt(FFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The listen matters as much as the bind: on Linux two sockets with SO_REUSEADDR may bind the
    // same port as long as neither listens, so a bound socket alone would not keep the tunnel off
    // it.
    Held = ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(FFd, 1) == 0;
  }
  ~THeldPort() { ::close(FFd); }
  bool Held = false;

private:
  int FFd;
};

// Returns a connected descriptor that the caller must close, or -1 with the socket already closed.
int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The local addresses (hex "ADDR:PORT" of /proc/net/tcp) listening on port.
std::vector<std::string> ListeningAddresses(int port) {
  std::vector<std::string> result;
  // Both tables are read because an IPv6 listener appears only in the second. Comparing the whole
  // result with one address therefore also proves that nothing listens on a wildcard or IPv6
  // address.
  for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(file);
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string sl, local, remote, state;
      f >> sl >> local >> remote >> state;
      const auto colon = local.rfind(':');
      // State 0A is LISTEN, and the port is in hex: 4219 is written as 107B.
      if (state == "0A" && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
        result.push_back(local.substr(0, colon));
    }
  }
  return result;
}

// Echoes everything one accepted connection sends until it stops sending.
class TEchoServer {
public:
  TEchoServer() {
    FFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one at bind. It is read back into Port before
    // the thread starts, and the test passes it on as the tunnel's destination.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    ::listen(FFd, 1);
    FThread = std::thread([this] {
      const int c = ::accept(FFd, nullptr, nullptr);
      if (c < 0) return;
      std::vector<char> buf(1 << 16);
      for (;;) {
        const ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        // A send may take only part of the buffer, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = ::send(c, buf.data() + done, n - done, MSG_NOSIGNAL);
          if (w <= 0) break;
          done += w;
        }
      }
      ::close(c);
    });
  }
  // Shutting down the listening socket wakes an accept that is still waiting, so the join returns
  // even if nobody connected. Once a connection was accepted, the join waits until its peer stops
  // sending.
  ~TEchoServer() {
    ::shutdown(FFd, SHUT_RDWR);
    ::close(FFd);
    FThread.join();
  }
  int Port = 0;

private:
  int FFd;
  std::thread FThread;
};

}  // namespace

TEST_F(SshTunnel, FirstConnectAsksThenStoresTheKey) {
  AnswerOk = false;  // Cancel: refused, nothing stored
  {
    TSSHConnection c;
    Configure(c, TTestSsh::Port(), TTestSsh::Password(), 9);
    // ErrorOf gives "(no exception)" when the call succeeds, so this only demands that Connect
    // failed, whatever the message.
    EXPECT_NE(ErrorOf([&] { c.Connect(); }), "(no exception)");
    EXPECT_FALSE(c.IsConnected());
    EXPECT_FALSE(c.SessionOpen());
    EXPECT_FALSE(c.KeyStorage().FindKey(TTestSsh::Host()));
  }
  ASSERT_EQ(Questions.size(), 1u);
  const std::string q = Questions[0];
  const std::string prefix =
      "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: ";
  EXPECT_EQ(q.substr(0, prefix.size()), prefix);
  EXPECT_NE(q.find(".\r\nKey length: 2048 bits.\r\nAre you sure you want to continue connecting?"),
            std::string::npos)
      << q;
  // The fingerprint is the MD5 of the host key, as "ssh-keygen -E md5" shows it.
  const std::string pub = TTestSsh::HostKeyLine();
  std::istringstream fields(pub);
  std::string type, base64;
  fields >> type >> base64;
  TScKey expected;
  expected.LoadFromBase64(type, base64);
  // An MD5 fingerprint is 16 bytes shown as two hex digits each with colons between them: 32 + 15
  // = 47 characters.
  EXPECT_EQ(q.substr(prefix.size(), 47), expected.MD5Fingerprint());

  AnswerOk = true;
  Questions.clear();
  auto c = Open(9);
  EXPECT_TRUE(c->IsConnected());
  // Asked once more, because the refusal above left nothing behind.
  EXPECT_EQ(Questions.size(), 1u);
  const auto stored = c->KeyStorage().FindKey(TTestSsh::Host());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->SameKey(expected));
  c->Disconnect();

  Questions.clear();
  auto again = Open(9);  // a new object finds the key in the folder
  EXPECT_TRUE(again->IsConnected());
  EXPECT_TRUE(Questions.empty());
}

TEST_F(SshTunnel, UnknownKeyWithoutInterfaceIsRefused) {
  // With no hook there is nobody to ask. Connect must then fail with a message that says how to go
  // on, and must not accept or store the key silently.
  FSlots->SSHConfirm = nullptr;
  TSSHConnection c;
  Configure(c, TTestSsh::Port(), TTestSsh::Password(), 9);
  const std::string err = ErrorOf([&] { c.Connect(); });
  EXPECT_NE(err.find("is not known yet"), std::string::npos) << err;
  EXPECT_NE(err.find("accept the key"), std::string::npos) << err;
  EXPECT_FALSE(c.SessionOpen());
  EXPECT_FALSE(c.KeyStorage().FindKey(TTestSsh::Host()));
}

TEST_F(SshTunnel, ChangedServerKeyIsRefused) {
  Open(9)->Disconnect();  // stores the host's rsa key
  Questions.clear();
  TSSHConnection c;  // the same host, now with an ed25519 key
  // Keys are found by host name without the port, so the twin server meets the RSA key stored a
  // moment ago.
  Configure(c, TTestSsh::Ed25519Port(), TTestSsh::Password(), 9);
  const std::string err = ErrorOf([&] { c.Connect(); });
  EXPECT_NE(err.find("differs from the stored key"), std::string::npos) << err;
  EXPECT_TRUE(Questions.empty()) << "a stored key is never asked about again";
  EXPECT_FALSE(c.SessionOpen());
  // The refused key must not replace the stored one.
  EXPECT_EQ(c.KeyStorage().FindKey(TTestSsh::Host())->KeyType(), "ssh-rsa");
}

TEST_F(SshTunnel, WrongPasswordIsRefused) {
  TSSHConnection c;
  Configure(c, TTestSsh::Port(), TTestSsh::Password() + "wrong", 9);
  const std::string err = ErrorOf([&] { c.Connect(); });
  EXPECT_NE(err.find("SSH authentication failed"), std::string::npos) << err;
  EXPECT_FALSE(c.IsConnected());
  // A failed login closes the session as well, unlike a failed port bind, which leaves it open
  // (see AllThreePortsHeld).
  EXPECT_FALSE(c.SessionOpen());
}

TEST_F(SshTunnel, ListensOnLoopbackOnlyAndMovesToTheNextFreePort) {
  // With the first two ports occupied, the tunnel has to step from 4217 over 4218 to 4219.
  THeldPort p1(4217), p2(4218);
  ASSERT_TRUE(p1.Held && p2.Held) << "ports 4217/4218 are in use by something else";
  auto c = Open(9);
  ASSERT_TRUE(c->IsConnected());
  EXPECT_EQ(c->LocalPort(), 4219);
  EXPECT_EQ(ListeningAddresses(4219), std::vector<std::string>{"0100007F"});
  c->Disconnect();
  EXPECT_FALSE(c->IsConnected());
  EXPECT_TRUE(ListeningAddresses(4219).empty());
  c->Connect();  // starts again from the last port used
  EXPECT_EQ(c->LocalPort(), 4219);
}

TEST_F(SshTunnel, AllThreePortsHeld) {
  THeldPort p1(4217), p2(4218), p3(4219);
  ASSERT_TRUE(p1.Held && p2.Held && p3.Held);
  TSSHConnection c;
  Configure(c, TTestSsh::Port(), TTestSsh::Password(), 9);
  EXPECT_EQ(ErrorOf([&] { c.Connect(); }), "Can not use SSH tunneling: bind listen port error.");
  EXPECT_FALSE(c.IsConnected());
  EXPECT_TRUE(c.SessionOpen()) << "the SSH session stays open";
  // The port moves on after each failed bind, so three failures leave it one past the last port
  // tried.
  EXPECT_EQ(c.LocalPort(), 4220);
  c.Disconnect();
  EXPECT_FALSE(c.SessionOpen());
}

TEST_F(SshTunnel, LargeTransferArrivesIntact) {
  TEchoServer echo;
  auto c = Open(echo.Port);
  const int fd = ConnectLoopback(c->LocalPort());
  ASSERT_GE(fd, 0);
  const size_t size = 64u << 20;  // 64 MiB each way
  std::string data(size, '\0');
  // A fixed seed makes a failure repeatable, and random content makes a lost, repeated or swapped
  // block visible. The size is a multiple of 8, so the loop fills the string completely.
  std::mt19937_64 rng(42);
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t v = rng();
    std::memcpy(&data[i], &v, 8);
  }
  // Writing needs its own thread: the echo comes back while data is still going out, and sending
  // all 64 MiB before reading would fill the buffers in both directions and stall. The half-close
  // at the end travels through the tunnel, makes the echo server close its side, and so ends the
  // read loop below.
  std::thread writer([&] {
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::send(fd, data.data() + done, std::min<size_t>(size - done, 1 << 20), MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
  });
  std::string back;
  back.reserve(size);
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    back.append(buf.data(), static_cast<size_t>(n));
  }
  writer.join();
  ::close(fd);
  ASSERT_EQ(back.size(), size);
  // Compared as a bool, so that a failure does not print two strings of 64 MiB.
  EXPECT_TRUE(back == data) << "the bytes came back changed";
}

TEST_F(SshTunnel, CarriesTwoMariaDbConnectionsAtOnce) {
  REQUIRE_TEST_DB();
  auto c = Open(TTestDb::Port());
  // This connection bypasses the tunnel, which gives an independent view of what arrived.
  TTestMariaDb direct;
  const std::string db = direct.CreateScratchDatabase("tun");
  TTestMariaDb a("127.0.0.1", c->LocalPort(), db);
  TTestMariaDb b("127.0.0.1", c->LocalPort(), db);
  a.Exec("CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT)");
  std::string big(4 << 20, 'x');
  // Breaks up the run of x so that shifted data changes the hash: position 997, for example, gets
  // 'j', since 997 % 26 is 9.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  a.Exec("INSERT INTO t VALUES (1, '" + big + "')");
  b.Exec("INSERT INTO t VALUES (2, 'from b')");
  // The server hashes the text that came through the tunnel and the same text sent directly, which
  // checks the upload. Reading the value back through the tunnel below checks the download.
  EXPECT_EQ(b.Scalar("SELECT MD5(v) FROM t WHERE id = 1"), direct.Scalar("SELECT MD5('" + big + "')"));
  EXPECT_EQ(a.Scalar("SELECT v FROM t WHERE id = 2"), "from b");
  EXPECT_EQ(*a.Query("SELECT v FROM t WHERE id = 1")[0][0], big);
  // Every connection arrives through the SSH server, not straight from here.
  EXPECT_NE(a.Scalar("SELECT CONNECTION_ID()"), b.Scalar("SELECT CONNECTION_ID()"));
  direct.Exec("DROP DATABASE `" + db + "`");
}

TEST_F(SshTunnel, ClosesLocalConnectionsItCannotCarry) {
  // Nothing listens at the destination: the server refuses to open the
  // forwarded connection, and the local one is closed instead of hanging.
  auto c = Open(FreeLoopbackPort());
  const int refused = ConnectLoopback(c->LocalPort());
  ASSERT_GE(refused, 0);
  char byte;
  // Zero means an orderly close; a reset would give -1 and fail here.
  EXPECT_EQ(::recv(refused, &byte, 1, 0), 0);
  ::close(refused);

  // Disconnect ends the forwarded connections that are still open.
  TEchoServer echo;
  TSSHConnection& tunnel = *c;
  tunnel.Disconnect();
  // Changed while disconnected, so that the next Connect forwards to the echo server.
  tunnel.SetDestPort(echo.Port);
  tunnel.Connect();
  const int fd = ConnectLoopback(tunnel.LocalPort());
  ASSERT_GE(fd, 0);
  // The round trip proves that the forwarded connection is fully open before Disconnect is asked
  // to end it.
  ASSERT_EQ(::send(fd, "ping", 4, MSG_NOSIGNAL), 4);
  char reply[4];
  ASSERT_EQ(::recv(fd, reply, 4, MSG_WAITALL), 4);
  tunnel.Disconnect();
  EXPECT_FALSE(tunnel.IsConnected());
  // Either an orderly end (0) or a reset (-1) will do, as long as the call does not deliver data.
  EXPECT_LE(::recv(fd, reply, 4, 0), 0);
  ::close(fd);
  EXPECT_LT(ConnectLoopback(tunnel.LocalPort()), 0) << "the listener is closed";
}
