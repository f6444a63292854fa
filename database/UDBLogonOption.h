// The settings of a database logon: the password handling of TLogonOption
// plus the Unicode switch, the optional SSH tunnel and the recent logons.
#pragma once

#include <memory>
#include <string>

#include "ULogonOption.h"
#include "USSHConnectionOption.h"
#include "UStoreInfoDesc.h"
#include "UStoreInfoMRUList.h"
#include "USysUtils.h"

class TStringList;
class TSSHConnection;
class TUniConnection;

class TDBLogonOption : public TLogonOption {
public:
  static constexpr int32_t RecentCount = 20;

  TDBLogonOption();
  ~TDBLogonOption() override;

  std::string GetTypeName() const override { return GetDBTypeName(); }
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  // "DBType: <name>, UseSSH: -1|0, UseUnicode: <text>"
  std::string Describe() const override;

  virtual std::string GetDBTypeName() const = 0;
  // The kind code of the DB type name: INI section and file-name prefix of
  // the recent logons ("Mysql" for "MySQL").
  std::string GetDBKindCode() const;
  // Connection transfer. Read/ApplyToConnection move the kind's own values;
  // the Assign pair also moves the SSH settings. AssignToConnections neither
  // opens the tunnel nor points the connection at it.
  virtual void ReadFromConnection(const TUniConnection& connection) = 0;
  virtual void ApplyToConnection(TUniConnection& connection) const = 0;
  virtual void AssignFromConnections(const TUniConnection& connection, const TSSHConnection& tunnel);
  virtual void AssignToConnections(TUniConnection& connection, TSSHConnection& tunnel) const;
  // Called once with a new connection when the logon is built.
  virtual void InitConnection(TUniConnection& connection, int flag) {}
  // The kind's step after a successful connect.
  virtual void AfterConnect(TUniConnection& connection) {}
  // The caption naming this logon (the recent entry's name):
  // user@server:port:database of the connection.
  virtual std::string GetCaption(const TUniConnection& connection) const;
  // user@ server: port: database, each part only when set, without a
  // trailing ":".
  static std::string ConnectionCaption(const TUniConnection& connection);

  // Recent logons. CreateRecentList must come first.
  void CreateRecentList(const std::string& prefix = std::string());
  TStoreInfoMRUList* RecentList() const { return FRecentList.get(); }
  void GetRecentNames(TStringList& names) const;
  void LoadRecent(const std::string& entryName);
  // Saves the settings as a new recent entry named entryName, stamped with
  // the time at (now by default).
  void SaveRecent(const std::string& entryName);
  void SaveRecent(const std::string& entryName, TDateTime at);

  // "True"/"False" after an INI load, the lower-cased parameter after a
  // command line, the connection's option text after a transfer.
  std::string UseUnicode = "False";
  bool UseSSH = false;
  TSSHConnectionOption& SSHOption() { return *FSSHOption; }
  const TSSHConnectionOption& SSHOption() const { return *FSSHOption; }

private:
  void RequireRecentList() const;

  std::unique_ptr<TSSHConnectionOption> FSSHOption;
  std::unique_ptr<TStoreInfoDesc> FRecentEntry;
  std::unique_ptr<TStoreInfoMRUList> FRecentList;
};
