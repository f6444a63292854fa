/*
 * Moves logon settings between INI sections, a connection with its tunnel, and a list of recent
 * logons. Each recent logon is saved in an INI file of its own, under a section named by the kind
 * code, and a list entry ties that file to a name. SaveRecent and LoadRecent therefore use the
 * same SaveToIni and LoadFromIni as other settings files. Reading, loading or saving recent logons
 * raises until CreateRecentList has run.
 */
#include "UDBLogonOption.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "UIniFile.h"
#include "ULogFileUtils.h"
#include "USSHConnection.h"
#include "UStringList.h"
#include "UUniConnection.h"

namespace {

// The kind code of a display name (first match wins); names outside the
// list are their own code.
std::string KindCodeOf(const std::string& displayName) {
  // "PostgreSQL" gives "Postgres", while "Azure SQL" contains none of these words and stays as it
  // is.
  const std::string lower = LowerCase(displayName);
  if (lower.find("postgres") != std::string::npos) return "Postgres";
  if (lower.find("sql server") != std::string::npos) return "MsSql";
  if (lower.find("mysql") != std::string::npos) return "Mysql";
  if (lower.find("sqlite") != std::string::npos) return "Sqlite";
  if (lower.find("dbf") != std::string::npos) return "DBF";
  return displayName;
}

// Claims a settings-file name of its own: "<code>_<time>.ini", or with "_2",
// "_3"... when a save in the same second already took that name.
std::string ClaimRecentFile(const std::string& base) {
  for (int n = 1;; ++n) {
    const std::string name = base + (n == 1 ? std::string() : "_" + IntToStr(n)) + ".ini";
    // O_EXCL makes the check and the creation one step, so two saves, even from two processes,
    // cannot claim the same name. Mode 0600 gives access to the file's owner only.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a taken name leads to another try; any other error, or the 1001st taken name, raises.
    if (errno != EEXIST || n > 1000) throw Exception("Cannot create file \"" + name + "\".");
  }
}

}  // namespace

TDBLogonOption::TDBLogonOption()
    : FSSHOption(std::make_unique<TSSHConnectionOption>()), FRecentEntry(std::make_unique<TStoreInfoDesc>()) {}

TDBLogonOption::~TDBLogonOption() = default;

std::string TDBLogonOption::GetDBKindCode() const { return KindCodeOf(GetDBTypeName()); }

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TLogonOption::LoadFromIni(fileName, section);
  const TIniFile ini(fileName);
  UseUnicode = ini.ReadBool(section, "UseUnicode", false) ? "True" : "False";
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  // Without SSH the tunnel settings are not read and keep their earlier values.
  if (UseSSH) FSSHOption->LoadFromIni(fileName, section);
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TLogonOption::SaveToIni(fileName, section);
  {
    // The block ends this object's life before FSSHOption writes its own part to the same file.
    TIniFile ini(fileName, false);
    // A text that is no boolean is stored as false.
    ini.WriteBool(section, "UseUnicode", StrToBoolDef(UseUnicode, false));
    ini.WriteBool(section, "UseSSH", UseSSH);
    ini.WriteString(section, "DBType", GetDBTypeName());
    ini.UpdateFile();
  }
  if (UseSSH) FSSHOption->SaveToIni(fileName, section);
}

std::string TDBLogonOption::Describe() const {
  return "DBType: " + GetDBTypeName() + ", UseSSH: " + BoolToStr(UseSSH) + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::AssignFromConnections(const TUniConnection& connection, const TSSHConnection& tunnel) {
  // Follows the tunnel's present state, whatever UseSSH held before.
  UseSSH = tunnel.IsConnected();
  FSSHOption->AssignFromConnection(tunnel);
  ReadFromConnection(connection);
}

void TDBLogonOption::AssignToConnections(TUniConnection& connection, TSSHConnection& tunnel) const {
  FSSHOption->AssignToConnection(tunnel);
  ApplyToConnection(connection);
}

std::string TDBLogonOption::GetCaption(const TUniConnection& connection) const {
  return ConnectionCaption(connection);
}

std::string TDBLogonOption::ConnectionCaption(const TUniConnection& connection) {
  std::string caption;
  if (!connection.Username().empty()) caption += connection.Username() + "@";
  if (!connection.Server().empty()) caption += connection.Server() + ":";
  if (connection.Port() > 0) caption += IntToStr(connection.Port()) + ":";
  caption += connection.Database();
  // User "root", server "db1" and port 3306 without a database build "root@db1:3306:", and this
  // drops the last colon. A user name alone keeps its "@".
  if (!caption.empty() && caption.back() == ':') caption.pop_back();
  return caption;
}

void TDBLogonOption::CreateRecentList(const std::string& prefix) {
  const std::string code = LowerCase(GetDBKindCode());
  // Prefix "Src" with MySQL gives "src_mysql" and no prefix gives "mysql", so each prefix has a
  // category of its own.
  const std::string category = prefix.empty() ? code : LowerCase(prefix) + "_" + code;
  FRecentList = std::make_unique<TStoreInfoMRUList>(category, RecentCount);
}

void TDBLogonOption::RequireRecentList() const {
  if (!FRecentList) throw Exception("The recent logon list has not been created.");
}

void TDBLogonOption::GetRecentNames(TStringList& names) const {
  RequireRecentList();
  names.Clear();
  TStoreInfoDesc entry;
  for (int i = 0; i < FRecentList->Count(); ++i) {
    FRecentList->GetItem(i, entry);
    names.Add(entry.Name);
  }
}

void TDBLogonOption::LoadRecent(const std::string& entryName) {
  RequireRecentList();
  // The section must be the code SaveRecent wrote under, so the entry has to come from a logon of
  // the same kind.
  LoadFromIni(FRecentList->FindFile(entryName), GetDBKindCode());
}

void TDBLogonOption::SaveRecent(const std::string& entryName) { SaveRecent(entryName, Now()); }

void TDBLogonOption::SaveRecent(const std::string& entryName, TDateTime at) {
  RequireRecentList();
  const std::string code = GetDBKindCode();
  const std::string file = ClaimRecentFile(GetAppDataDir() + code + "_" + FormatDateTime("yyyy_mm_dd_hh_nn_ss", at));
  // The settings are written before the entry is added, so a save that raises adds nothing to the
  // list.
  SaveToIni(file, code);
  *FRecentEntry = TStoreInfoDesc(FormatDateTime("yyyy-mm-dd hh:nn:ss", at), file, entryName);
  FRecentList->Add(*FRecentEntry);
}
