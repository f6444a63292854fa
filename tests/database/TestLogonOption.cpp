/*
 * Tests the MySQL logon options along the ways they travel: to and from ini files, from and to a
 * command line, into the list of recent logons, and onto a connection with its SSH tunnel. Most
 * cases fill an option object, pass it through one of these ways and read the result from a second
 * object or from the file. A fixture gives them temporary directories for data and ini files. Two
 * tests need a live server: one measures the read timeout, the other changes a global server
 * variable and therefore works under a lock and puts the old value back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppSettings.h"
#include "UIniFile.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UMemoryLogAppender.h"
#include "UMysqlDBLogonOption.h"
#include "UPasswordCrypt.h"
#include "UPaths.h"
#include "USSHConnection.h"
#include "UStringList.h"
#include "UUniConnection.h"

namespace {

// Gives each test two temporary directories of its own: FHome takes the place of the user's data
// directory, FDir holds the ini files a test writes itself.
class LogonOption : public ::testing::Test {
protected:
  // Runs before the test body, so lists of recent logons land in the temporary directory and not
  // in the user's. The last argument replaces a value left by an earlier test.
  void SetUp() override { ::setenv("XDG_DATA_HOME", FHome.Path().c_str(), 1); }
  // The counter gives a new name per call (s1.ini, s2.ini), so a case cannot read keys left by the
  // one before it.
  std::string Ini(const std::string& text) {
    const std::string file = FDir.File("s" + std::to_string(++FCount) + ".ini");
    WriteWholeFile(file, text);
    return file;
  }
  // Keeps only the permission bits. When stat fails the structure is still zeroed and the result
  // is 0, which no check here accepts.
  static unsigned Mode(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
  }
  TTempDir FHome, FDir;
  int FCount = 0;
};

}  // namespace

TEST_F(LogonOption, LoadsIniSections) {
  // Enciphered at run time, so the test does not depend on what the key is.
  const std::string enc = EncryptPassword("s3cret");
  // SavePassword=0 drops a password that is in the file; PasswordEncrypted decides whether the
  // text is deciphered first. An absent Port gives 3306. UseUnicode=1 reads as "True", while "yes"
  // reads as "False".
  struct Case {
    std::string body;
    std::string password, useUnicode, port, server;
    bool savePassword;
  } cases[] = {
      {"SavePassword=0\nPassword=plain\n", "", "False", "3306", "", false},
      {"SavePassword=1\nPasswordEncrypted=0\nPassword=plain\n", "plain", "False", "3306", "", true},
      {"SavePassword=1\nPasswordEncrypted=1\nPassword=" + enc + "\nUseUnicode=1\nPort=3307\nServer=db\n", "s3cret",
       "True", "3307", "db", true},
      {"SavePassword=1\nPasswordEncrypted=1\nPassword=\nUseUnicode=yes\n", "", "False", "3306", "", true},
  };
  for (const auto& c : cases) {
    TMysqlDBLogonOption o;
    // A password from before the load, so the rows that expect an empty one prove that loading
    // overwrites it.
    o.Password = "held before";
    o.LoadFromIni(Ini("[TargetDB]\n" + c.body), "TargetDB");
    EXPECT_EQ(o.Password, c.password) << c.body;
    EXPECT_EQ(o.SavePassword, c.savePassword) << c.body;
    EXPECT_EQ(o.UseUnicode, c.useUnicode) << c.body;
    EXPECT_EQ(o.Port, c.port) << c.body;
    EXPECT_EQ(o.Server, c.server) << c.body;
  }
  TMysqlDBLogonOption bad;
  try {
    // The error of the hex reader leaves LoadFromIni unchanged, so the caller sees the same text
    // as from DecryptPassword.
    bad.LoadFromIni(Ini("[TargetDB]\nSavePassword=1\nPasswordEncrypted=1\nPassword=XYZ1\n"), "TargetDB");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
}

TEST_F(LogonOption, SavesEveryKeyInOrder) {
  TMysqlDBLogonOption o;
  o.Username = "u";
  o.Server = "h";
  o.Database = "d";
  o.Port = "3307";
  o.Password = "pw";
  o.SavePassword = true;
  o.UseUnicode = "true";
  o.UseSSH = true;
  o.SSHOption().SSHHost = "gate";
  // Differs from the default 22, so reading 2222 back proves the key was really written and
  // loaded.
  o.SSHOption().SSHPort = 2222;
  o.SSHOption().SSHUserName = "su";
  o.SSHOption().SSHPassword = "sp";
  o.SSHOption().SSHSavePassword = true;
  const std::string file = FDir.File("out.ini");
  o.SaveToIni(file, "TargetDB");
  const TIniFile ini(file);
  // The order matters here, not only the set: the list is compared as a vector with the section as
  // it stands in the file.
  const std::vector<std::string> keys = {"SavePassword", "PasswordEncrypted", "Password", "UseUnicode",
                                         "UseSSH",       "DBType",            "SSHHost",  "SSHPort",
                                         "SSHUserName",  "SSHSavePassword",   "SSHPasswordEncrypted",
                                         "SSHPassword",  "Server",            "Port",     "Username",
                                         "Database"};
  EXPECT_EQ(ini.ReadSection("TargetDB"), keys);
  // Flags are written as 1, also UseUnicode, which the object holds as the text "true". The
  // enciphered values can be compared directly because the same password gives the same text each
  // time.
  const std::map<std::string, std::string> values = {
      {"SavePassword", "1"}, {"PasswordEncrypted", "1"}, {"Password", EncryptPassword("pw")},
      {"UseUnicode", "1"},   {"UseSSH", "1"},            {"DBType", "MySQL"},
      {"SSHHost", "gate"},   {"SSHPort", "2222"},        {"SSHUserName", "su"},
      {"SSHSavePassword", "1"}, {"SSHPasswordEncrypted", "1"}, {"SSHPassword", EncryptPassword("sp")},
      {"Server", "h"},       {"Port", "3307"},           {"Username", "u"},
      {"Database", "d"}};
  for (const auto& [k, v] : values) EXPECT_EQ(ini.ReadString("TargetDB", k), v) << k;
  EXPECT_EQ(Mode(file), 0600u) << "a file holding enciphered passwords is private";

  TMysqlDBLogonOption back;
  back.LoadFromIni(file, "TargetDB");
  EXPECT_EQ(back.Password, "pw");
  EXPECT_EQ(back.SSHOption().SSHPassword, "sp");
  EXPECT_EQ(back.SSHOption().SSHPort, 2222);
  // The connection passed in is empty, so with SSH the caption must come from the options. It
  // shows the SSH host "gate" where the server "h" would stand otherwise.
  EXPECT_EQ(back.GetCaption(TUniConnection()), "SSH u@gate:3307:d");
}

TEST_F(LogonOption, PasswordsAreWrittenOnlyWhenSaved) {
  TMysqlDBLogonOption o;
  o.Password = "pw";
  o.SavePassword = false;
  o.UseSSH = true;
  o.SSHOption().SSHPassword = "sp";
  o.SSHOption().SSHSavePassword = false;
  const std::string file = FDir.File("nosave.ini");
  o.SaveToIni(file, "S");
  TIniFile ini(file);
  // The two flags differ: PasswordEncrypted follows SavePassword, while SSHPasswordEncrypted is 1
  // although no SSH password is saved.
  EXPECT_EQ(ini.ReadString("S", "PasswordEncrypted"), "0");
  // The default "missing" tells an absent key from an empty one: the key is there and holds
  // nothing.
  EXPECT_EQ(ini.ReadString("S", "Password", "missing"), "");
  EXPECT_EQ(ini.ReadString("S", "SSHPassword", "missing"), "");
  EXPECT_EQ(ini.ReadString("S", "SSHPasswordEncrypted"), "1");
  EXPECT_EQ(ini.ReadString("S", "UseUnicode"), "0") << "\"False\" is written as 0";

  // An empty password that is to be saved is marked as enciphered but stays empty, the same pair
  // that LoadsIniSections reads back as an empty password.
  o.SavePassword = true;
  o.Password.clear();
  o.SaveToIni(file, "S");
  // Opens the file anew so the checks see the second save.
  ini = TIniFile(file);
  EXPECT_EQ(ini.ReadString("S", "PasswordEncrypted"), "1");
  EXPECT_EQ(ini.ReadString("S", "Password", "missing"), "");
}

TEST_F(LogonOption, SshKeysAreReadOnlyWithUseSSH) {
  TMysqlDBLogonOption o;
  o.SSHOption().SSHHost = "kept";
  // With UseSSH=0 the SSH keys in the file are passed over and the object keeps the values it had.
  o.LoadFromIni(Ini("[S]\nUseSSH=0\nSSHHost=ignored\n"), "S");
  EXPECT_FALSE(o.UseSSH);
  EXPECT_EQ(o.SSHOption().SSHHost, "kept");
  o.LoadFromIni(Ini("[S]\nUseSSH=1\nSSHHost=gate\n"), "S");
  EXPECT_TRUE(o.UseSSH);
  EXPECT_EQ(o.SSHOption().SSHHost, "gate");
  // The section names no SSHPort, so the load gives the standard port of SSH.
  EXPECT_EQ(o.SSHOption().SSHPort, 22);
}

TEST_F(LogonOption, CommandLineKeys) {
  // A key with the prefix wins over the bare one, as "pre" over "bare", but a blank value counts
  // as not given: "mysql_server=  " falls back to server=h. Names match in any case, and the
  // unicode value is turned to lower case.
  struct Case {
    std::vector<std::string> params;
    std::string user, password, server, database, port, unicode;
  } cases[] = {
      {{"mysql_username=u", "mysql_password=p", "mysql_server=h", "mysql_database=d", "mysql_port=3307",
        "mysql_unicode=TRUE"},
       "u", "p", "h", "d", "3307", "true"},
      {{"mysql_server=  ", "server=h", "Username=bare", "MYSQL_USERNAME="}, "bare", "", "h", "", "", ""},
      {{"mysql_database=pre", "database=bare", "unicode=False"}, "", "", "", "pre", "", "false"},
  };
  for (const auto& c : cases) {
    TMysqlDBLogonOption o;
    o.ParseCommandLine(TStringList(c.params));
    EXPECT_EQ(o.Username, c.user);
    EXPECT_EQ(o.Password, c.password);
    EXPECT_EQ(o.Server, c.server);
    EXPECT_EQ(o.Database, c.database);
    // Rows without a port expect an empty text although a new object starts with one, so parsing
    // overwrites fields whose key is absent.
    EXPECT_EQ(o.Port, c.port);
    EXPECT_EQ(o.UseUnicode, c.unicode);
  }
  TMysqlDBLogonOption o;
  o.ParseCommandLine(TStringList(cases[0].params));
  // Building is the reverse of parsing: the prefixed names in a fixed order, each value in double
  // quotes, with a space in front so the text can be added behind a program name.
  EXPECT_EQ(o.BuildCommandLine(),
            " mysql_username=\"u\" mysql_password=\"p\" mysql_server=\"h\" mysql_database=\"d\" mysql_port=\"3307\""
            " mysql_unicode=\"true\"");
}

TEST_F(LogonOption, ValidationCaptionAndDescription) {
  // The first gap found is the one reported, in the order username, server, port. The first row
  // lacks everything and still names only the username; the password is not asked for.
  struct Case {
    const char *user, *password, *server, *port, *error;
  } cases[] = {
      {"", "", "", "", "Please enter Username."},
      {"", "p", "h", "3306", "Please enter Username."},
      {"u", "", "", "3306", "Please enter Server (hostname or ip)."},
      {"u", "p", "", "3306", "Please enter Server (hostname or ip)."},
      {"u", "", "h", "", "Please enter Port."},
      {"u", "p", "h", "", "Please enter Port."},
  };
  for (const auto& c : cases) {
    TMysqlDBLogonOption o;
    o.Username = c.user;
    o.Password = c.password;
    o.Server = c.server;
    o.Port = c.port;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, c.error);
  }
  // A logon without a password is complete: the server may accept it.
  TMysqlDBLogonOption none;
  none.Username = "root";
  none.Server = "h";
  none.Port = "3306";
  EXPECT_TRUE(none.Validate());
  EXPECT_EQ(none.ErrorText, "");
  // Port is left alone here, and Validate accepts the object, so a new one already holds a port.
  TMysqlDBLogonOption o;
  o.Username = "u";
  o.Password = "p";
  o.Server = "h";
  EXPECT_TRUE(o.Validate());
  TUniConnection connection;
  o.ApplyToConnection(connection);
  // The database is empty, and the ":" that would come before it is dropped.
  EXPECT_EQ(o.GetCaption(connection), "u@h:3306");
  o.Database = "d";
  // A port that is no number does not stop the transfer: the connection gets 3306, while the
  // option keeps its text.
  o.Port = "not a number";
  o.ApplyToConnection(connection);
  EXPECT_EQ(connection.Port(), 3306);
  EXPECT_EQ(o.GetCaption(connection), "u@h:3306:d");
  // Without SSH the caption is built from the connection. The options still hold user and server,
  // yet only the database of this connection shows.
  TUniConnection onlyDatabase;
  onlyDatabase.SetDatabase("d");
  EXPECT_EQ(o.GetCaption(onlyDatabase), "d");
  EXPECT_EQ(o.Describe(), "DBType: MySQL, UseSSH: 0, UseUnicode: False");
  o.UseSSH = true;
  o.SSHOption().SSHHost = "gate";
  // With SSH the caption reads the options again, so the unusable port text from above has to go
  // first. The connection still has database "d", which the expected caption does not show.
  o.Port = "3306";
  o.Database = "";
 EXPECT_EQ(o.GetCaption(connection), "SSH u@gate:3306:") << "no trailing \":\" is removed with SSH";
  // A true flag is described as -1 here, though the ini file holds 1 for it.
  EXPECT_EQ(o.Describe(), "DBType: MySQL, UseSSH: -1, UseUnicode: False");
}

TEST_F(LogonOption, RecentLogonsSavedInOneSecondKeepTheirOwnFiles) {
  TMysqlDBLogonOption o;
  o.CreateRecentList();
  EXPECT_EQ(o.RecentList()->FileName(), GetAppDataDir() + "recent_mysql_list.txt");
  // One fixed time for the three saves forces the case where file names made from the time would
  // be the same.
  const TDateTime at = EncodeDateTime(2024, 5, 1, 9, 30, 0);
  o.Username = "a";
  o.Server = "h";
  o.Password = "pa";
  o.SavePassword = true;
  // Takes the plain name made from the time, Mysql_2024_05_01_09_30_00.ini.
  o.SaveRecent("a@h:3306", at);
  o.Username = "b";
  o.Password = "pb";
  // That name is in use, so b's file gets the suffix _2.
  o.SaveRecent("b@h:3306", at);
  o.Username = "a";
  o.Password = "pa2";
  o.SaveRecent("a@h:3306", at);  // replaces a's entry, and only a's file

  TStringList names;
  o.GetRecentNames(names);
  // Three saves leave two entries, because the repeated caption replaces its entry.
  EXPECT_EQ(names.Items(), (std::vector<std::string>{"a@h:3306", "b@h:3306"}));
  const std::string fileA = o.RecentList()->FindFile("a@h:3306");
  const std::string fileB = o.RecentList()->FindFile("b@h:3306");
  EXPECT_NE(fileA, fileB);
  EXPECT_EQ(ExtractFileName(fileB), "Mysql_2024_05_01_09_30_00_2.ini");
  EXPECT_EQ(ExtractFilePath(fileA), GetAppDataDir());
  EXPECT_TRUE(FileExists(fileB));
  // The first file of a went away when its entry was replaced, so no ini file without an entry is
  // left behind.
  EXPECT_FALSE(FileExists(GetAppDataDir() + "Mysql_2024_05_01_09_30_00.ini"));
  // Files of recent logons hold passwords too and get the same private mode as a plain save.
  EXPECT_EQ(Mode(fileA), 0600u);
  TStoreInfoDesc top;
  o.RecentList()->GetItem(0, top);
  EXPECT_EQ(top.SavedAt, "2024-05-01 09:30:00");

  TMysqlDBLogonOption other;
  // A second object finds the entries through the list file alone, as after a restart of the
  // program.
  other.CreateRecentList();
  other.LoadRecent("b@h:3306");
  EXPECT_EQ(other.Username, "b");
  EXPECT_EQ(other.Password, "pb");
  other.LoadRecent("a@h:3306");
  EXPECT_EQ(other.Password, "pa2");
  EXPECT_EQ(TIniFile(fileA).ReadString("Mysql", "DBType"), "MySQL");

  TMysqlDBLogonOption dest;
  // The word given here becomes part of the file name in lower case, so source and destination
  // logons keep separate lists.
  dest.CreateRecentList("Dest");
  EXPECT_EQ(dest.RecentList()->FileName(), GetAppDataDir() + "recent_dest_mysql_list.txt");
}

TEST_F(LogonOption, ConnectionTransfer) {
  TMysqlDBLogonOption o;
  o.Username = "u";
  o.Password = "p";
  o.Server = "h";
  o.Database = "d";
  o.Port = "3307";
  o.UseUnicode = "true";
  // UseSSH stays off in this object, yet the SSH settings are still handed to the tunnel below.
  o.SSHOption().SSHHost = "gate";
  o.SSHOption().SSHPort = 2200;
  o.SSHOption().SSHUserName = "su";
  o.SSHOption().SSHPassword = "sp";
  TUniConnection connection;
  connection.SetProviderName("MySQL");
  TSSHConnection tunnel;
  o.AssignToConnections(connection, tunnel);
  EXPECT_EQ(tunnel.SSHHost(), "gate");
  EXPECT_EQ(tunnel.SSHPort(), 2200);
  EXPECT_EQ(connection.Server(), "h");
  EXPECT_EQ(connection.Port(), 3307);
  EXPECT_EQ(connection.Username(), "u");
  EXPECT_EQ(connection.Password(), "p");
  EXPECT_EQ(connection.Database(), "d");
  EXPECT_EQ(connection.SpecificOptions().Values("UseUnicode"), "true");
  EXPECT_FALSE(tunnel.IsConnected()) << "the transfer opens nothing";

  TMysqlDBLogonOption back;
  // Set to true beforehand, so the false below can only come from the assignment.
  back.UseSSH = true;
  back.AssignFromConnections(connection, tunnel);
  EXPECT_FALSE(back.UseSSH) << "a closed tunnel means no SSH";
  EXPECT_EQ(back.SSHOption().SSHUserName, "su");
  EXPECT_EQ(back.SSHOption().SSHPassword, "sp");
  // The connection holds the port as a number; it comes back as text.
  EXPECT_EQ(back.Port, "3307");
  EXPECT_EQ(back.Password, "p");
  EXPECT_EQ(back.UseUnicode, "true");
}

// The read timeout of conf.ini reaches the connection as a number, within
// what the client library holds: a statement of 2 s runs to its end with
// the longest wait, and with a wait beyond it (which the client library
// would wrap to 0.7 s) that takes the default instead; a wait of 1 s gives
// up on it. Against the throwaway MariaDB.
TEST_F(LogonOption, TheReadTimeoutOfConfIniReachesTheConnectionWithinWhatItHolds) {
  REQUIRE_TEST_DB();
  // The client library counts milliseconds in 32 bits. 2147483 s is 2,147,483,000 ms, just under
  // the signed limit of 2,147,483,647. 4294968 s would be 4,294,968,000 ms, 704 more than 2^32, so
  // the default of 300 s is taken instead.
  const struct {
    const char* Value;
    int64_t Seconds;  // the connection's read timeout
    bool Ends;        // a statement of 2 s ends well
  } cases[] = {{"1", 1, false}, {"2147483", 2147483, true}, {"4294968", 300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    // The settings have to be written before AssignToConnections, which carries them to the
    // connection; the two checks after it run before Connect.
    WriteAppConfig("ReadTimeout", c.Value);
    WriteAppConfig("WriteTimeout", c.Value);
    TMysqlDBLogonOption o;
    o.Server = TTestDb::Host();
    o.Port = IntToStr(TTestDb::Port());
    o.Username = TTestDb::User();
    o.Password = TTestDb::Password();
    TUniConnection connection;
    connection.SetProviderName("MySQL");
    TSSHConnection tunnel;
    o.AssignToConnections(connection, tunnel);
    EXPECT_EQ(connection.Timeouts().ReadSeconds, c.Seconds);
    EXPECT_EQ(connection.Timeouts().WriteSeconds, c.Seconds);
    connection.Connect();
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    try {
      // DO evaluates the expression without returning rows, so the time measured is the server's
      // wait.
      connection.ExecSQL("do sleep(2)");
    } catch (const std::exception& e) {
      error = e.what();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (c.Ends) {
      EXPECT_EQ(error, "");
      // The bound lies a little under 2 s to allow for differences between the two clocks; a wait
      // cut to 1 s or 0.7 s still falls clearly below it.
      EXPECT_GE(took.count(), 1.9);
    } else {
      EXPECT_NE(error, "") << "the statement outlived its wait";
      EXPECT_LT(took.count(), 1.9);
    }
  }
  TAppSettings::Invalidate();
}

namespace {

// Captures the debug lines of "Global" while it lives.
class TGlobalLines {
public:
  // The logger gets the address of the member, so an object of this class must stay where it was
  // made.
  TGlobalLines() { TLog::GetLogger("Global")->AddAppender(&FAppender); }
  // Members are destroyed after this body, so the logger lets go of the appender while it still
  // exists.
  ~TGlobalLines() { TLog::GetLogger("Global")->RemoveAppender(&FAppender); }
  std::string Text() const { return FAppender.GetText(); }
  // Counts matches that do not overlap, since the search goes on behind the last one. The text
  // looked for must not be empty, or the search would not advance.
  int Count(const std::string& what) const {
    int n = 0;
    const std::string text = Text();
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

private:
  TMemoryLogAppender FAppender;
};

// Returns the second column of the first row, so the statement has to yield at least two columns;
// no row or a NULL there gives an empty string. The function refers to db, which must outlive it.
std::function<std::string(const std::string&)> ValueOf(TTestMariaDb& db) {
  return [&db](const std::string& sql) {
    auto rows = db.Query(sql);
    return rows.empty() || !rows[0][1] ? std::string() : *rows[0][1];
  };
}

}  // namespace

// Goes through three situations on one server: a user who may not change the limit, one who may,
// and a limit that is already higher. Each opens its connection after the global value was set,
// because a session takes its own value at logon.
TEST(MysqlAfterConnect, RaisesThePacketLimitOrCarriesOn) {
  // The global limit is lowered: on a server of its own, which no other
  // test's logon raises in between.
  REQUIRE_TEST_SOLO_DB();
  // Held to the end of the test: a global variable is shared by the whole server, so two runs at
  // once would see each other's values.
  TTestFileLock lock("solo-server");
  const std::string host = TTestSoloDb::Host();
  const int port = TTestSoloDb::Port();
  TTestMariaDb root(host, port);
  const std::string before = root.Scalar("SELECT @@global.max_allowed_packet");
  root.Exec("SET GLOBAL max_allowed_packet = 16777216");
  // Removes a user left by a run that broke off, on which CREATE USER would fail.
  root.Exec("DROP USER IF EXISTS 'tabplain'@'%'");
  root.Exec("CREATE USER 'tabplain'@'%' IDENTIFIED BY 'pw'");
  {
    // An unprivileged user: the step fails quietly with two debug lines.
    const std::string user = TTestDb::User(), password = TTestDb::Password();
    ::setenv("TABULON_TEST_DB_USER", "tabplain", 1);
    ::setenv("TABULON_TEST_DB_PASSWORD", "pw", 1);
    // The connection takes only host and port here and gets its user through the environment. An
    // exception is held back until both variables are restored; the ASSERT then reports it through
    // the empty pointer.
    std::unique_ptr<TTestMariaDb> connected;
    try {
      connected = std::make_unique<TTestMariaDb>(host, port);
    } catch (...) {
    }
    ::setenv("TABULON_TEST_DB_USER", user.c_str(), 1);
    ::setenv("TABULON_TEST_DB_PASSWORD", password.c_str(), 1);
    ASSERT_TRUE(connected) << "the unprivileged user cannot log on";
    TTestMariaDb& plain = *connected;
    TGlobalLines lines;
    EXPECT_NO_THROW(TMysqlDBLogonOption::RaisePacketLimit(ValueOf(plain), [&](const std::string& sql) { plain.Exec(sql); }));
    EXPECT_NE(lines.Text().find("max_allowed_packet system value: 16777216"), std::string::npos) << lines.Text();
    EXPECT_NE(lines.Text().find("max_allowed_packet set exception: "), std::string::npos);
    EXPECT_EQ(root.Scalar("SELECT @@global.max_allowed_packet"), "16777216");
  }
  {
    TTestMariaDb fresh(host, port);  // its session starts from the lowered global value
    TGlobalLines lines;
    std::vector<std::string> sent;
    TMysqlDBLogonOption::RaisePacketLimit(
        ValueOf(fresh),
        [&](const std::string& sql) {
          // Notes the statement and runs it through root, so both the exact text and its effect
          // can be checked.
          sent.push_back(sql);
          root.Exec(sql);
        },
        "db1.example:3307");
    // 524288000 bytes are 500 MiB, up from the 16 MiB set at the start.
    EXPECT_EQ(sent, std::vector<std::string>{"set global max_allowed_packet = 524288000"});
    // Said once, with the server whose global value changed.
    EXPECT_EQ(lines.Count("set max_allowed_packet to 524288000 (was 16777216) on the server db1.example:3307"), 1)
        << lines.Text();
    EXPECT_EQ(root.Scalar("SELECT @@global.max_allowed_packet"), "524288000");
  }
  {
    // 1 GiB lies above the 500 MiB aimed at, so the step must not lower it.
    root.Exec("SET GLOBAL max_allowed_packet = 1073741824");
    TTestMariaDb fresh(host, port);  // sees the new global value
    std::vector<std::string> sent;
    // This callback only records; a statement sent by mistake would show in the list without
    // changing the server.
    TMysqlDBLogonOption::RaisePacketLimit(ValueOf(fresh), [&](const std::string& sql) { sent.push_back(sql); });
    EXPECT_TRUE(sent.empty()) << "already high enough";
  }
  // The old value goes back for whatever uses this server next.
  root.Exec("SET GLOBAL max_allowed_packet = " + before);
  root.Exec("DROP USER 'tabplain'@'%'");
}
