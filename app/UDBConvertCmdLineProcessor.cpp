/*
 * Logs on to the available database sides, then does one kind of work, chosen in the order
 * workspace, session, SQL script. Logon settings come either from the parameters or from sections
 * of the session file, never from a mix. Process returns false only for a failed logon; later
 * failures are recorded through LogError or FSucceeded, so a caller has to check Succeeded as
 * well.
 */
#include "UDBConvertCmdLineProcessor.h"

#include "UBadFileCreator.h"
#include "UConvertSessionCmdHandler.h"
#include "UConvertSessionObjectFactory.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UIniFile.h"
#include "ULogger.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UUniSqlExecutor.h"

namespace {
// Reads the whole file as bytes, without newline translation, and drops a leading UTF-8 byte order
// mark so that it does not become part of the first line or statement.
std::string ReadTextFile(const std::string& fileName) {
  std::string text;
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) throw Exception("Cannot open file \"" + fileName + "\".");
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // The loop ends alike at end of file and on a read error; the error state has to be fetched
  // before fclose ends the stream.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw Exception("Cannot read file \"" + fileName + "\".");
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}
}  // namespace

bool TDBConvertCmdLineProcessor::HasLogonParams() const {
  for (int i = 0; i < ParamList().Count(); ++i) {
    const std::string& p = ParamList()[i];
    // Without a "=" find gives npos and substr keeps the whole parameter as the name.
    const std::string name = LowerCase(p.substr(0, p.find('=')));
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) return true;
  }
  return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
  if (FSessionFile.empty() || !FileExists(FSessionFile)) return false;
  TIniFile ini(FSessionFile);
  for (const std::string& s : ini.ReadSections())
    if (SameText(s, section)) return true;
  return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
  // With no database on either side there is nothing to log on to, which counts as success.
  if (!FSourceDBObjectFactory && !FDestDBObjectFactory) return true;
  const bool fromParams = HasLogonParams();
  try {
    if (FSourceDBObjectFactory) {
      BeforeSourceLogon();
      TDBLogon& logon = *FSourceDBObjectFactory->GetLogon();
      bool ok;
      if (fromParams)
        ok = logon.LogonFromCmdLine(ParamList());
      else if (SessionHasSection("SourceDB"))
        ok = logon.LogonFromIni(FSessionFile, "SourceDB");
      else if (FDestDBObjectFactory != FSourceDBObjectFactory || !SessionHasSection("TargetDB")) {
        // Reached when there is no [SourceDB] section, unless both sides share one factory and
        // [TargetDB] exists; in that case [TargetDB] serves the source too.
        LogError("Can not logon Source DB, no cmd params, no ini values.");
        return false;
      } else
        ok = logon.LogonFromIni(FSessionFile, "TargetDB");
      // A true result is not enough; the connection must really be open before work starts.
      if (!ok || !logon.IsConnected()) {
        LogError("Can not logon Source DB: the logon did not connect.");
        return false;
      }
    }
    if (FDestDBObjectFactory) {
      BeforeDestLogon();
      TDBLogon& logon = *FDestDBObjectFactory->GetLogon();
      bool ok;
      if (fromParams)
        ok = logon.LogonFromCmdLine(ParamList());
      else if (SessionHasSection("TargetDB"))
        ok = logon.LogonFromIni(FSessionFile, "TargetDB");
      else {
        LogError("Can not logon Target DB, no cmd params, no ini values.");
        return false;
      }
      if (!ok || !logon.IsConnected()) {
        LogError("Can not logon Target DB: the logon did not connect.");
        return false;
      }
    }
  } catch (const std::exception& e) {
    LogError(e.what());
    return false;
  }
  return true;
}

bool TDBConvertCmdLineProcessor::Process() {
  FSessionFile = Param("session");
  // Logon reads its sections from FSessionFile, so the session parameter is fetched before it.
  // Given together with a workspace, that session file supplies only logon settings and is not run
  // on its own account.
  if (!Logon()) return false;
  FWorkspaceFile = Param("workspace");
  // Every session of this command line belongs to one run: their rejected
  // rows never replace each other's.
  TBadFileCreator::TRun badFileRun;
  if (!FWorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!FSessionFile.empty()) {
    RunSession();
  } else {
    // The first parameter that has a value wins and the rest are ignored: with both dest_sql and
    // sql given, only the dest_sql script runs.
    const struct { const char* name; const char* target; } sqlParams[] = {
        {"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& p : sqlParams) {
      FSqlFile = Param(p.name);
      if (FSqlFile.empty()) continue;
      FSqlTarget = p.target;
      RunSqlFile();
      break;
    }
  }
  return true;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!FileExists(FWorkspaceFile)) {
    LogError("workspace file: " + FWorkspaceFile + " not exists.");
    return;
  }
  Logger()->Info(FWorkspaceFile);
  TStringList lines;
  lines.SetText(ReadTextFile(FWorkspaceFile));
  for (int i = 0; i < lines.Count(); ++i) {
    // RunSession works on this member, so each line replaces the previous path.
    FSessionFile = lines[i];
    // A missing, invalid or failed session is recorded and returns normally, so the next line
    // still runs; only an exception stops the workspace.
    try {
      RunSession();
    } catch (const std::exception& e) {
      // A session that could not be built or run ends the workspace; the
      // log ends with the sessions that therefore did not run.
      LogError(e.what());
      if (i + 1 < lines.Count()) {
        std::string notRun;
        // With lines a, b, c and an exception in a, this gives "b, c".
        for (int k = i + 1; k < lines.Count(); ++k) notRun += (notRun.empty() ? "" : ", ") + lines[k];
        LogError("The workspace ended before these sessions ran: " + notRun);
      }
      return;
    }
  }
}

void TDBConvertCmdLineProcessor::RunSession() {
  if (!FileExists(FSessionFile)) {
    LogError("session file: " + FSessionFile + " not exists.");
    return;
  }
  Logger()->Info(FSessionFile);
  RunSessionFile(FSessionFile);
}

void TDBConvertCmdLineProcessor::RunSessionFile(const std::string& sessionFile) {
  if (!FSessionObjectFactory || !FSessionObjectFactory->IsSessionFile(sessionFile)) {
    LogError("invalid session file: " + sessionFile);
    return;
  }
  TConvertSessionCmdHandler handler(FSessionObjectFactory);
  // The handler's false result carries no text, so just the flag is cleared here.
  if (!handler.Execute(sessionFile, LogFile())) FSucceeded = false;
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  // The target "check" means the source side when it exists, otherwise the destination; "source"
  // and "dest" do not fall back to the other side.
  const bool onSource = FSqlTarget == "source" || (FSqlTarget != "dest" && FSourceDBObjectFactory);
  TDBObjectFactory* side = onSource ? FSourceDBObjectFactory : FDestDBObjectFactory;
  if (!side) {
    LogError("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    return;
  }
  Logger()->Info("start execute sql.");
  TUniSqlExecutor executor;
  executor.SetConnection(side->GetConnection());
  try {
    const std::string text = ReadTextFile(FSqlFile);
    Logger()->Info(text);
    if (!executor.Execute(text)) FSucceeded = false;
  } catch (const std::exception& e) {
    // Caught here so that the closing log line is written after a failure too.
    LogError(std::string("exception: ") + e.what());
  }
  Logger()->Info("end execute sql.");
}
