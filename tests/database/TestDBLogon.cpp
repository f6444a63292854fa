/*
 * Tests logging on to a database from an INI section or from command line parameters, directly and
 * through an SSH tunnel, against real test servers. Each fixture test writes its settings into a
 * temporary directory, logs on through TDBLogon and then asks the server itself, by SQL, what
 * state the session is in. Failures are checked by the start of their message, which names the way
 * of logon and the step that failed. The SSH fixture builds on the plain one and adds a lock and a
 * confirmation hook.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppSlots.h"
#include "UDBLogon.h"
#include "UMysqlDBLogonOption.h"
#include "UIniFile.h"
#include "UPasswordCrypt.h"
#include "UStringList.h"
#include "UUniQuery.h"

namespace {


// Returns the first column of the first row, or an empty string when there is no row. The two
// cases look alike to the caller, so use it where a row is certain.
std::string ScalarOf(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string() : q.Fields(0).AsString();
}

class DBLogon : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    ::setenv("XDG_DATA_HOME", FHome.Path().c_str(), 1);
  }
  // A [TargetDB] section for the throwaway server (or the one at port),
  // with extra lines.
  std::string Section(const std::string& password, const std::string& extra = {}, int port = 0) {
    // The counter gives each call a new file, so a second section within one test does not
    // overwrite the first.
    const std::string file = FHome.File("session" + std::to_string(++FCount) + ".ini");
    // The password is stored in plain text, which PasswordEncrypted=0 announces. A port of 0
    // selects the shared server, and the extra lines come last so that they still belong to this
    // section.
    WriteWholeFile(file, "[TargetDB]\r\nSavePassword=1\r\nPasswordEncrypted=0\r\nPassword=" + password +
                             "\r\nServer=" + TTestDb::Host() + "\r\nPort=" +
                             std::to_string(port ? port : TTestDb::Port()) +
                             "\r\nUsername=" + TTestDb::User() + "\r\nDatabase=mysql\r\n" + extra);
    return file;
  }
  TTempDir FHome;
  int FCount = 0;
};

}  // namespace

TEST_F(DBLogon, FromIniAndCommandLine) {
  TDBLogon logon("MySQL");
  EXPECT_EQ(logon.Connection().ProviderName(), "MySQL");
  EXPECT_TRUE(logon.LogonFromIni(Section(TTestDb::Password()), "TargetDB"));
  EXPECT_TRUE(logon.IsConnected());
  EXPECT_EQ(ScalarOf(logon.Connection(), "SELECT DATABASE()"), "mysql");
  EXPECT_EQ(logon.GetCaption(), TTestDb::User() + "@" + TTestDb::Host() + ":" + std::to_string(TTestDb::Port()) + ":mysql");
  // Changes the database of the open session; the query that follows proves that the server has
  // switched, not just the property.
  logon.SetDatabase("information_schema");
  EXPECT_EQ(ScalarOf(logon.Connection(), "SELECT DATABASE()"), "information_schema");
  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());

  const std::string wrong = ErrorOf([&] { logon.LogonFromIni(Section("wrong"), "TargetDB"); });
  // rfind with position 0 matches only at the start, so the server's own wording after the prefix
  // may vary.
  EXPECT_EQ(wrong.rfind("Can not via ini login database mysql. Access denied for user", 0), 0u) << wrong;

  const TStringList params({"database=mysql", "server=" + TTestDb::Host(), "port=" + std::to_string(TTestDb::Port()),
                            "username=" + TTestDb::User(), "password=" + TTestDb::Password()});
  EXPECT_TRUE(logon.LogonFromCmdLine(params));
  logon.Logoff();
  TStringList nobody = params;
  // A free port has no listener, so the connection is refused and the test does not depend on a
  // bad host name.
  nobody.SetValue("port", std::to_string(FreeLoopbackPort()));
  const std::string refused = ErrorOf([&] { logon.LogonFromCmdLine(nobody); });
  EXPECT_EQ(refused.rfind("Can not via cmd login database mysql. Can't connect", 0), 0u) << refused;
  EXPECT_FALSE(logon.LogonInteractive()) << "no dialog without the interface";
}

TEST_F(DBLogon, AfterConnectRaisesThePacketLimitAndUnprivilegedUsersStillLogOn) {
  // The global limit is lowered: on a server of its own, which no other
  // test's logon raises in between.
  REQUIRE_TEST_SOLO_DB();
  // The limit belongs to the whole server, so the lock is held until the end of the test, after
  // the old value has been put back.
  TTestFileLock solo("solo-server");
  const int port = TTestSoloDb::Port();
  TTestMariaDb root(TTestSoloDb::Host(), port);
  const std::string before = root.Scalar("SELECT @@global.max_allowed_packet");
  root.Exec("SET GLOBAL max_allowed_packet = 16777216");
  root.Exec("DROP USER IF EXISTS 'tabplain2'@'%'");
  root.Exec("CREATE USER 'tabplain2'@'%' IDENTIFIED BY 'pw'");
  // This user has no right to change global variables. The logon has to succeed all the same, and
  // the limit must still be 16777216 afterwards.
  TDBLogon plain("MySQL");
  EXPECT_TRUE(plain.LogonFromCmdLine(TStringList({"server=" + TTestSoloDb::Host(), "port=" + std::to_string(port),
                                                  "username=tabplain2", "password=pw"})));
  EXPECT_TRUE(plain.IsConnected());
  EXPECT_EQ(root.Scalar("SELECT @@global.max_allowed_packet"), "16777216");

  TDBLogon admin("MySQL");
  EXPECT_TRUE(admin.LogonFromIni(Section(TTestDb::Password(), {}, port), "TargetDB"));
  EXPECT_EQ(root.Scalar("SELECT @@global.max_allowed_packet"), "524288000");
  // A session copies the global limit when it connects, so raising it does not help the connection
  // that did so; the logon has to connect again.
  EXPECT_EQ(ScalarOf(admin.Connection(), "SELECT @@session.max_allowed_packet"), "524288000")
      << "the reopened session sees the raised value";
  root.Exec("DROP USER 'tabplain2'@'%'");
  root.Exec("SET GLOBAL max_allowed_packet = " + before);
}

TEST(DBLogonKinds, OtherKindsHaveNoSettings) {
  TDBLogon sqlite("SQLite");
  EXPECT_EQ(sqlite.GetLogonOption(), nullptr);
  EXPECT_EQ(sqlite.GetCaption(), "");
  sqlite.Connection().SetDatabase(":memory:");
  // This goes through the logon object, unlike the line before, which sets the connection's
  // property directly. For SQLite it changes nothing.
  sqlite.SetDatabase("other");
  EXPECT_EQ(sqlite.Connection().Database(), ":memory:") << "only MySQL connections change database";
  EXPECT_NE(ErrorOf([&] { sqlite.LogonFromCmdLine(TStringList()); }).find("no logon settings"), std::string::npos);
  EXPECT_EQ(TDBLogon("Azure SQL").Connection().ProviderName(), "SQL Server");
}

namespace {

class DBLogonThroughSsh : public DBLogon {
protected:
  void SetUp() override {
    REQUIRE_TEST_SSHD();
    // Taken before the base set-up and kept as a member, so it covers the whole test, including
    // the closing of the tunnel.
    FSshLock = std::make_unique<TTestFileLock>("sshd-tests");  // the tunnel's fixed local ports
    DBLogon::SetUp();
    // A skip or fatal failure in the base set-up only leaves that function, so its outcome has to
    // be checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    // Answers the SSH confirmation with yes, as nobody is there to reply during a test.
    FSlots->SSHConfirm = [](const std::string&) { return true; };
  }
  // The SSH password is written encrypted while the database password stays plain, so one section
  // covers both forms and their separate flags.
  std::string SshLines(const std::string& sshPassword) const {
    return "UseSSH=1\r\nSSHHost=" + TTestSsh::Host() + "\r\nSSHPort=" + std::to_string(TTestSsh::Port()) +
           "\r\nSSHUserName=" + TTestSsh::User() + "\r\nSSHPasswordEncrypted=1\r\nSSHPassword=" +
           EncryptPassword(sshPassword) + "\r\n";
  }
  std::unique_ptr<TTestFileLock> FSshLock;
  TScopedAppSlots FSlots;
};

}  // namespace

TEST_F(DBLogonThroughSsh, SectionWithUseSSHConnectsThroughTheTunnel) {
  TDBLogon logon("MySQL");
  // The section's server is not used while tunnelling: the database is
  // reached from the SSH server's side at SSHHost and the section's port.
  const std::string file = Section(TTestDb::Password(), SshLines(TTestSsh::Password()));
  // Names under "invalid" are reserved and never resolve, so the logon can only succeed if this
  // value is ignored.
  TIniFile(file).WriteString("TargetDB", "Server", "db.invalid");
  ASSERT_TRUE(logon.LogonFromIni(file, "TargetDB"));
  EXPECT_TRUE(logon.Tunnel().IsConnected());
  EXPECT_EQ(logon.Tunnel().DestPort(), TTestDb::Port());
  // Once the tunnel is up, the connection points to its local end, while DestPort keeps the
  // database's real port. The caption and the options read back below use the real one.
  EXPECT_EQ(logon.Connection().Server(), "127.0.0.1");
  EXPECT_EQ(logon.Connection().Port(), logon.Tunnel().LocalPort());
  EXPECT_GE(logon.Tunnel().LocalPort(), TSSHConnection::FirstLocalPort);
  EXPECT_EQ(ScalarOf(logon.Connection(), "SELECT 40 + 2"), "42");
  EXPECT_EQ(logon.GetCaption(), "SSH " + TTestDb::User() + "@127.0.0.1:" + std::to_string(TTestDb::Port()) + ":mysql");

  TMysqlDBLogonOption back;
  back.AssignFromConnections(logon.Connection(), logon.Tunnel());
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.Port, std::to_string(TTestDb::Port())) << "the database port, not the local one";
  EXPECT_EQ(back.SSHOption().SSHUserName, TTestSsh::User());

  // One call has to close both the database connection and the SSH session, or the fixed local
  // port would stay taken for the next test.
  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());
  EXPECT_FALSE(logon.Tunnel().IsConnected());
  EXPECT_FALSE(logon.Tunnel().SessionOpen());
}

TEST_F(DBLogonThroughSsh, WrongSshPasswordNamesTheSshStep) {
  TDBLogon logon("MySQL");
  const std::string err =
      ErrorOf([&] { logon.LogonFromIni(Section(TTestDb::Password(), SshLines("not the password")), "TargetDB"); });
  EXPECT_EQ(err.rfind("Can not via ini login database mysql. At SSH connect: SSH authentication failed", 0), 0u) << err;
  EXPECT_FALSE(logon.IsConnected());
  // A failed SSH step must not leave the tunnel's local address and port in the connection.
  EXPECT_EQ(logon.Connection().Server(), TTestDb::Host()) << "left as loaded from the section";
  EXPECT_EQ(logon.Connection().Port(), TTestDb::Port());
}
