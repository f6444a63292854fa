// The MySQL logon settings: user, server, database and port.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "UDBKind.h"
#include "UDBLogonOption.h"

class TMysqlDBLogonOption : public TDBLogonOption {
public:
  // The packet limit the after-connect step raises the server to (500 MiB).
  static constexpr int64_t WantedMaxAllowedPacket = 524288000;

  // User, server and port must be given; the password may be empty.
  bool Validate() override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  void ParseCommandLine(const TStringList& params) override;
  // ' mysql_username="u" mysql_password="p" ...' (six keys, password plain).
  std::string BuildCommandLine() const override;
  std::string GetDBTypeName() const override { return DBKindName(TDBKind::MySQL); }
  void ReadFromConnection(const TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) const override;
  // Then, with an open tunnel, Port := the database port behind the tunnel
  // (not the local port the connection uses).
  void AssignFromConnections(const TUniConnection& connection, const TSSHConnection& tunnel) override;
  // On an open connection: raises the packet limit (RaisePacketLimit, never
  // failing), then reconnects so that the session sees the new global value.
  void AfterConnect(TUniConnection& connection) override;
  // "SSH user@sshhost:port:database" with the tunnel, else the connection
  // caption user@server:port:database.
  std::string GetCaption(const TUniConnection& connection) const override;
  // The port as the connection takes it: 3306 when the text is no integer.
  int PortNumber() const;

  // The packet-limit step run after a connect: reads "max_allowed_packet"
  // through queryValue (the value column of the first row of the statement)
  // and, when it is below 500 MiB, raises the global value through exec.
  // Failures are written as debug lines to "Global" and never raised; a
  // raise is written there with the server's name (server, "host:port").
  static void RaisePacketLimit(const std::function<std::string(const std::string& sql)>& queryValue,
                               const std::function<void(const std::string& sql)>& exec,
                               const std::string& server = std::string());

  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port = "3306";
};
