/*
 * Holds the MySQL logon settings and moves them between an ini section, the command line and a
 * live connection. The port is kept as text throughout and turned into a number by PortNumber when
 * it is applied to a connection or named in the log. After a connect, AfterConnect passes two
 * small query callbacks to RaisePacketLimit and then reconnects. Ini and tunnel handling run the
 * base class first and add the MySQL fields afterwards.
 */
#include "UMysqlDBLogonOption.h"

#include "UAppSettings.h"
#include "UIniFile.h"
#include "ULog.h"
#include "USSHConnection.h"
#include "UStringList.h"
#include "UUniConnection.h"
#include "UUniQuery.h"
#include "USysUtils.h"

namespace {

// The prefixed parameter, or the bare one when the prefixed value is blank.
std::string Param(const TStringList& params, const char* prefixed, const char* bare) {
  // The prefixed name wins only when it has text: mysql_port="" with port=3307 gives 3307. When
  // both are blank the result is empty.
  std::string v = Trim(params.Values(prefixed));
  if (v.empty()) v = Trim(params.Values(bare));
  return v;
}



}  // namespace

bool TMysqlDBLogonOption::Validate() {
  // Only the first gap is reported, in the order user, server, port. On success ErrorText is left
  // as it was, so callers should go by the return value.
  const char* error = nullptr;
  // An empty password is a password: a server account may have none, and
  // a batch run then logs on without one as the interface did.
  if (Username.empty()) error = "Please enter Username.";
  else if (Server.empty()) error = "Please enter Server (hostname or ip).";
  else if (Port.empty()) error = "Please enter Port.";
  if (!error) return true;
  ErrorText = error;
  return false;
}

void TMysqlDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  const TIniFile ini(fileName);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "3306");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TMysqlDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName, false);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  // Comes last, once all four values have been handed to the ini object.
  ini.UpdateFile();
}

void TMysqlDBLogonOption::ParseCommandLine(const TStringList& params) {
  Username = Param(params, "mysql_username", "username");
  Password = Param(params, "mysql_password", "password");
  Server = Param(params, "mysql_server", "server");
  Database = Param(params, "mysql_database", "database");
  // With no port parameter this replaces the default 3306 by an empty text, which Validate then
  // reports as missing.
  Port = Param(params, "mysql_port", "port");
  UseUnicode = LowerCase(Param(params, "mysql_unicode", "unicode"));
}

std::string TMysqlDBLogonOption::BuildCommandLine() const {
  // Uses the prefixed names that ParseCommandLine looks up first. The array holds pointers to the
  // members, so the strings are not copied, and empty settings are still written as key="".
  const std::pair<const char*, const std::string*> pairs[] = {
      {"mysql_username", &Username}, {"mysql_password", &Password}, {"mysql_server", &Server},
      {"mysql_database", &Database}, {"mysql_port", &Port},         {"mysql_unicode", &UseUnicode}};
  std::string text;
  for (const auto& [key, value] : pairs) text += std::string(" ") + key + "=\"" + *value + "\"";
  return text;
}

int TMysqlDBLogonOption::PortNumber() const {
  int64_t port;
  // The range is tested only after a successful conversion, since port has no value before that. "
  // 3307 " gives 3307, while "abc" and "70000" both give 3306.
  return TryStrToInt64(Trim(Port), port) && port >= 0 && port <= 65535 ? static_cast<int>(port) : 3306;
}

std::string TMysqlDBLogonOption::GetCaption(const TUniConnection& connection) const {
  if (UseSSH) return "SSH " + Username + "@" + SSHOption().SSHHost + ":" + Port + ":" + Database;
  return TDBLogonOption::GetCaption(connection);
}

void TMysqlDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Server = connection.Server();
  Port = IntToStr(connection.Port());
  Username = connection.Username();
  Password = connection.Password();
  Database = connection.Database();
  UseUnicode = connection.SpecificOptions().Values("UseUnicode");
}

void TMysqlDBLogonOption::ApplyToConnection(TUniConnection& connection) const {
  connection.SetServer(Server);
  connection.SetPort(PortNumber());
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  connection.SetDatabase(Database);
  connection.SpecificOptions().SetValue("UseUnicode", UseUnicode);
  // The user's read and write timeouts (conf.ini, in the range a
  // connection holds).
  const TAppSettings settings = TAppSettings::Current();
  // Works on a copy of the connection's current timeouts, so the members not set here keep their
  // values.
  TUniTimeouts timeouts = connection.Timeouts();
  timeouts.ReadSeconds = settings.ReadTimeout;
  timeouts.WriteSeconds = settings.WriteTimeout;
  connection.SetTimeouts(timeouts);
}

void TMysqlDBLogonOption::AssignFromConnections(const TUniConnection& connection, const TSSHConnection& tunnel) {
  TDBLogonOption::AssignFromConnections(connection, tunnel);
  // Must follow the base call, so that the port behind the tunnel is the one that remains.
  if (tunnel.IsConnected()) Port = IntToStr(tunnel.DestPort());
}

void TMysqlDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  try {
    // The query lives inside the try block and is therefore destroyed before the connection is
    // closed below.
    TUniQuery query(&connection);
    RaisePacketLimit(
        [&query](const std::string& sql) {
          query.SetSQL(sql);
          query.Open();
          // SHOW VARIABLES returns name and value, so the value is field 1. No row gives an empty
          // text, which RaisePacketLimit counts as 0.
          const std::string value = query.Eof() || query.FieldCount() < 2 ? std::string() : query.Fields(1).AsString();
          query.Close();
          return value;
        },
        [&query](const std::string& sql) {
          query.SetSQL(sql);
          query.Execute();
        },
        Server + ":" + IntToStr(PortNumber()));
  } catch (const std::exception&) {
    // The packet limit is a convenience: the logon goes on without it.
  }
  // A session takes its packet limit from the global value when it connects, so a raised limit
  // shows only after this. The reconnect runs whether or not the limit was changed, and it is
  // outside the try block: a failure to connect again reaches the caller.
  connection.Disconnect();
  connection.Connect();
}

void TMysqlDBLogonOption::RaisePacketLimit(const std::function<std::string(const std::string& sql)>& queryValue,
                                           const std::function<void(const std::string& sql)>& exec,
                                           const std::string& server) {
  TLogger* log = TLog::GetLogger("Global");
  int64_t current = 0;
  try {
    // A value that can't be read or parsed counts as 0, so the raise below is still attempted.
    current = StrToInt64Def(Trim(queryValue("SHOW VARIABLES LIKE '%max_allowed_packet%'")), 0);
  } catch (const std::exception&) {
    current = 0;
  }
  // The limit is only ever raised: 16777216 is below 524288000 and leads to the SET, while an
  // equal or larger value is left alone.
  if (current >= WantedMaxAllowedPacket) return;
  try {
    exec("set global max_allowed_packet = " + IntToStr(WantedMaxAllowedPacket));
    // A global value: on a cluster, only the server reached changes.
    log->Debug("set max_allowed_packet to " + IntToStr(WantedMaxAllowedPacket) + " (was " + IntToStr(current) + ")" +
               (server.empty() ? std::string() : " on the server " + server));
  } catch (const std::exception& e) {
    // Setting a global variable needs a privilege many accounts lack, so a refusal is logged with
    // the value found and the logon continues.
    log->Debug("max_allowed_packet system value: " + IntToStr(current));
    log->Debug("max_allowed_packet set exception: " + std::string(e.what()));
  }
}
