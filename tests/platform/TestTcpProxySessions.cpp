// The tests' TCP proxy in front of the throwaway MariaDB server: it relays
// sessions unchanged, and its rules cut a connection or hold an answer back
// at the command they name.
#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "TestTcpProxy.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr unsigned kLostConnection = 2013;  // CR_SERVER_LOST
constexpr unsigned kServerGone = 2006;      // CR_SERVER_GONE_ERROR

bool LostConnection(unsigned error) { return error == kLostConnection || error == kServerGone; }

// A session of the MariaDB C API through the proxy, which reports errors by
// their numbers.
class TClient {
public:
  TClient(int port, const std::string& database) {
    FConn = mysql_init(nullptr);
    if (!FConn) throw std::runtime_error("mysql_init failed");
    const my_bool off = 0;
    const unsigned timeout = 30;  // a proxy that swallows an answer fails the test instead of hanging it
    mysql_options(FConn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(FConn, MYSQL_OPT_RECONNECT, &off);
    mysql_options(FConn, MYSQL_OPT_READ_TIMEOUT, &timeout);
    const std::string password = TTestDb::Password();
    if (!mysql_real_connect(FConn, "127.0.0.1", TTestDb::User().c_str(), password.c_str(), database.c_str(),
                            static_cast<unsigned>(port), nullptr, 0)) {
      const std::string message = mysql_error(FConn);
      mysql_close(FConn);
      throw std::runtime_error("connect through the proxy failed: " + message);
    }
  }
  ~TClient() { mysql_close(FConn); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  // Runs a statement and reads its result; 0 or the client's error number.
  unsigned Exec(const std::string& sql) {
    FRows.clear();
    if (mysql_real_query(FConn, sql.data(), sql.size()) != 0) return mysql_errno(FConn);
    MYSQL_RES* result = mysql_store_result(FConn);
    if (!result) return mysql_errno(FConn);
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      std::vector<std::string> values;
      for (unsigned i = 0; i < columns; ++i) values.emplace_back(row[i] ? std::string(row[i], lengths[i]) : "NULL");
      FRows.push_back(std::move(values));
    }
    mysql_free_result(result);
    return 0;
  }
  // The first value of a query's result, or the error.
  std::string Scalar(const std::string& sql) {
    const unsigned error = Exec(sql);
    if (error) return "error " + std::to_string(error) + ": " + mysql_error(FConn);
    return FRows.empty() ? "" : FRows[0][0];
  }
  const std::vector<std::vector<std::string>>& Rows() const { return FRows; }
  std::string Error() const { return mysql_error(FConn); }
  unsigned long SessionId() const { return mysql_thread_id(FConn); }
  bool UsesTls() const { return mysql_get_ssl_cipher(FConn) != nullptr; }

private:
  MYSQL* FConn = nullptr;
  std::vector<std::vector<std::string>> FRows;
};

class TcpProxy : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FDirect = std::make_unique<TTestMariaDb>();
    FDatabase = FDirect->CreateScratchDatabase("proxy");
    FDirect->Exec("create table `" + FDatabase + "`.t (id int primary key, s longtext) engine=InnoDB");
    FProxy = std::make_unique<TTestTcpProxy>(TTestDb::Host(), TTestDb::Port());
  }
  void TearDown() override {
    FProxy.reset();
    if (FDirect) FDirect->Exec("drop database `" + FDatabase + "`");
  }
  std::unique_ptr<TClient> Connect() { return std::make_unique<TClient>(FProxy->Port(), FDatabase); }
  // What a session of its own sees committed in t.
  std::string Committed() { return FDirect->Scalar("select group_concat(id order by id) from `" + FDatabase + "`.t"); }
  bool SessionAlive(unsigned long id) {
    return FDirect->Scalar("select count(*) from information_schema.PROCESSLIST where ID = " + std::to_string(id)) !=
           "0";
  }

  std::unique_ptr<TTestMariaDb> FDirect;
  std::string FDatabase;
  std::unique_ptr<TTestTcpProxy> FProxy;
};

TEST_F(TcpProxy, RelaysSessionsUnchanged) {
  auto client = Connect();
  EXPECT_FALSE(client->UsesTls());
  EXPECT_EQ(client->Scalar("select database()"), FDatabase);
  // Text of every kind, and a value far larger than one read of a socket.
  const std::string large(3 * 1000 * 1000 + 17, 'x');
  ASSERT_EQ(client->Exec("create table u (id int primary key, s longtext)"), 0u) << client->Error();
  ASSERT_EQ(client->Exec("insert into u values (1, 'Grüße😀 \\'quoted\\''), (2, NULL), (3, '" + large + "')"), 0u)
      << client->Error();
  ASSERT_EQ(client->Exec("select id, s from u order by id"), 0u) << client->Error();
  const std::vector<std::vector<std::string>> expected{{"1", "Grüße😀 'quoted'"}, {"2", "NULL"}, {"3", large}};
  EXPECT_TRUE(client->Rows() == expected);
  EXPECT_EQ(FDirect->Scalar("select length(s) from `" + FDatabase + "`.u where id = 3"), std::to_string(large.size()));

  // A second session at the same time is a connection of its own.
  auto second = Connect();
  EXPECT_EQ(FProxy->Connections(), 2);
  EXPECT_NE(second->SessionId(), client->SessionId());
  EXPECT_EQ(second->Scalar("select count(*) from u"), "3");
  EXPECT_EQ(client->Scalar("select 1 + 1"), "2");
}

TEST_F(TcpProxy, LostCommitAnswerLeavesTheRowsCommitted) {
  const int rule = FProxy->AddRule(TProxyConnections::Only(1), TProxyTrigger::Query("COMMIT"),
                                   TProxyFault::CutAfterServerAnswers());
  auto client = Connect();
  ASSERT_EQ(client->Exec("start transaction"), 0u) << client->Error();
  ASSERT_EQ(client->Exec("insert into t values (1, 'a'), (2, 'b'), (3, 'c')"), 0u) << client->Error();
  EXPECT_EQ(Committed(), "NULL");

  const unsigned error = client->Exec("COMMIT");
  EXPECT_TRUE(LostConnection(error)) << error << " " << client->Error();
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(Committed(), "1,2,3");
}

TEST_F(TcpProxy, CommitCutBeforeItReachesTheServerIsRolledBack) {
  const int rule = FProxy->AddRule(TProxyConnections::Only(1), TProxyTrigger::Query("commit"),
                                   TProxyFault::CutBeforeForward());
  TTestMariaDb dirtyReader;  // sees rows that are not committed yet
  dirtyReader.Exec("set session transaction isolation level read uncommitted");
  const std::string dirty = "select count(*) from `" + FDatabase + "`.t";

  auto client = Connect();
  const unsigned long session = client->SessionId();
  ASSERT_EQ(client->Exec("start transaction"), 0u) << client->Error();
  ASSERT_EQ(client->Exec("insert into t values (1, 'a'), (2, 'b')"), 0u) << client->Error();
  EXPECT_EQ(dirtyReader.Scalar(dirty), "2");

  const unsigned error = client->Exec("commit");
  EXPECT_TRUE(LostConnection(error)) << error << " " << client->Error();
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_TRUE(Eventually([&] { return !SessionAlive(session); })) << "the proxied session is still there";
  EXPECT_EQ(dirtyReader.Scalar(dirty), "0");
  EXPECT_EQ(Committed(), "NULL");
}

TEST_F(TcpProxy, HeldAnswerArrivesLateAndRight) {
  const int rule = FProxy->AddRule(TProxyConnections::Any(), TProxyTrigger::Query("SELECT"),
                                   TProxyFault::HoldAnswer(1500));
  FDirect->Exec("insert into `" + FDatabase + "`.t values (7, 'seven')");
  auto client = Connect();
  const auto start = TClock::now();
  EXPECT_EQ(client->Scalar("select s from t where id = 7"), "seven");
  EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(1400));
  EXPECT_EQ(FProxy->Fired(rule), 1);
  // Once held, the session goes on as before, and the rule fires no more.
  EXPECT_EQ(client->Scalar("select id from t"), "7");
  EXPECT_EQ(FProxy->Fired(rule), 1);
}

// Which statement of a session a trigger picks. The rule is added once the
// session is open, so it counts the session's commands from then on.
TEST_F(TcpProxy, TriggerPicksTheNthMatchingCommand) {
  const std::vector<std::string> statements{"select 1", "SET @a = 1", "  select 2", "\n\tSeLeCt 3", "commit"};
  struct TCase {
    TProxyTrigger Trigger;
    int Cut;  // index of the statement cut, -1 for none
  };
  const std::vector<TCase> cases{
      {TProxyTrigger::Query("SELECT"), 0},   {TProxyTrigger::Query("set"), 1},
      {TProxyTrigger::Query("select", 3), 3}, {TProxyTrigger::Query("select 2"), 2},
      {TProxyTrigger::Command(2), 1},         {TProxyTrigger::Command(5), 4},
      {TProxyTrigger::Query("COMMIT", 2), -1}, {TProxyTrigger::Query("selected"), -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("trigger '" + c.Trigger.QueryPrefix + "' #" + std::to_string(c.Trigger.Nth));
    auto client = Connect();
    const int rule = FProxy->AddRule(TProxyConnections::Only(FProxy->Connections()), c.Trigger,
                                     TProxyFault::CutBeforeForward());
    int cut = -1;
    for (size_t i = 0; i < statements.size() && cut < 0; ++i) {
      const unsigned error = client->Exec(statements[i]);
      if (error) {
        EXPECT_TRUE(LostConnection(error)) << error << " " << client->Error();
        cut = static_cast<int>(i);
      }
    }
    EXPECT_EQ(cut, c.Cut);
    EXPECT_EQ(FProxy->Fired(rule), c.Cut < 0 ? 0 : 1);
  }
}

TEST_F(TcpProxy, RuleForLaterConnectionsFiresOnEachWhenToldTo) {
  const int everyTime = FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Query("select"),
                                        TProxyFault::CutBeforeForward(), true);
  const int once = FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Query("insert"),
                                   TProxyFault::CutBeforeForward());
  auto first = Connect();
  EXPECT_EQ(first->Scalar("select 1"), "1");
  EXPECT_EQ(first->Exec("insert into t values (1, 'a')"), 0u) << first->Error();
  for (int i = 0; i < 2; ++i) {
    auto later = Connect();
    EXPECT_TRUE(LostConnection(later->Exec("select 1"))) << later->Error();
  }
  EXPECT_EQ(FProxy->Fired(everyTime), 2);
  // The insert rule fires on the first insert of a connection from 2 on, and
  // only once in all.
  for (int i = 0; i < 2; ++i) {
    auto later = Connect();
    const unsigned error = later->Exec("insert into t values (" + std::to_string(10 + i) + ", 'x')");
    EXPECT_EQ(LostConnection(error), i == 0) << error << " " << later->Error();
  }
  EXPECT_EQ(FProxy->Fired(once), 1);
  EXPECT_EQ(Committed(), "1,11");
  EXPECT_EQ(FProxy->Connections(), 5);
  EXPECT_THROW(FProxy->Fired(3), std::out_of_range);
}

// The proxy takes TLS and compression out of the server's greeting and
// passes the rest of it as it is. The throwaway server offers neither, so a
// stand-in server sends a greeting that offers both.
TEST(TcpProxyGreeting, HidesTlsAndCompressionFromTheClient) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  // Protocol 10, version text, connection id, scramble, filler, capabilities
  // 0xffff (low), then the rest of a greeting.
  std::string payload("\x0a" "10.11.0-stand-in", 17);
  payload += std::string("\0" "\x05\0\0\0" "abcdefgh" "\0" "\xff\xff" "\x21" "\x02\0" "\xff\x81" "\x15",
                         1 + 4 + 8 + 1 + 2 + 1 + 2 + 2 + 1);
  payload += std::string(10, '\0') + "ijklmnopqrst" + std::string(1, '\0') + "mysql_native_password" +
             std::string(1, '\0');
  const std::string header{static_cast<char>(payload.size()), 0, 0, 0};
  const std::string greeting = header + payload;
  std::thread server([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    (void)!::write(peer, greeting.data(), greeting.size());
    char drain[64];
    while (::read(peer, drain, sizeof drain) > 0) {
    }
    ::close(peer);
  });

  std::string received;
  {
    TTestTcpProxy proxy("127.0.0.1", ntohs(address.sin_port));
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = address;
    to.sin_port = htons(static_cast<uint16_t>(proxy.Port()));
    const timeval tenSeconds{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tenSeconds, sizeof tenSeconds);
    if (::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      char chunk[256];
      ssize_t n;
      while (received.size() < greeting.size() && (n = ::read(client, chunk, sizeof chunk)) > 0)
        received.append(chunk, static_cast<size_t>(n));
    }
    ::close(client);
  }  // the proxy closes its side, and the stand-in server stops reading
  ::shutdown(listener, SHUT_RDWR);  // or stops waiting for the proxy that never came
  server.join();
  ::close(listener);

  ASSERT_EQ(received.size(), greeting.size());
  const size_t capabilities = 4 + 17 + 1 + 4 + 8 + 1;
  EXPECT_EQ(static_cast<unsigned char>(received[capabilities]), 0xff & ~0x20);    // CLIENT_COMPRESS gone
  EXPECT_EQ(static_cast<unsigned char>(received[capabilities + 1]), 0xff & ~0x08);  // CLIENT_SSL gone
  std::string rest = received;
  rest[capabilities] = rest[capabilities + 1] = '\xff';
  EXPECT_EQ(rest, greeting);
}

}  // namespace
