// The command-line runner: logs on to the database sides, then runs a
// workspace of sessions, one session file, or an SQL script file, writing
// only to logs.
#pragma once

#include <string>

#include "UCmdLineProcessor.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
  using TCmdLineProcessor::TCmdLineProcessor;

  TDBConvertCmdLineProcessor* SetSourceDBObjectFactory(TDBObjectFactory* f) {
    FSourceDBObjectFactory = f;
    return this;
  }
  TDBConvertCmdLineProcessor* SetDestDBObjectFactory(TDBObjectFactory* f) {
    FDestDBObjectFactory = f;
    return this;
  }
  TDBConvertCmdLineProcessor* SetSourceConvertObjectFactory(TDBConvertObjectFactory* f) {
    FSourceConvertObjectFactory = f;
    return this;
  }
  TDBConvertCmdLineProcessor* SetDestConvertObjectFactory(TDBConvertObjectFactory* f) {
    FDestConvertObjectFactory = f;
    return this;
  }

  // Logon parameters are present when a parameter's name contains
  // "database" or "server" in any letter case (values do not count, so a
  // session path containing "server" does not switch the logon source).
  bool HasLogonParams() const;

protected:
  // Logon, then the workspace, the session or the SQL file. False when the
  // logon failed.
  bool Process() override;
  virtual void BeforeSourceLogon() {}
  virtual void BeforeDestLogon() {}
  // Runs one session file that exists and is a session file.
  virtual void RunSessionFile(const std::string& sessionFile);

  std::string FWorkspaceFile;
  std::string FSessionFile;
  std::string FSqlFile;
  std::string FSqlTarget;

private:
  bool Logon();
  bool SessionHasSection(const std::string& section) const;
  void RunWorkspace();
  void RunSession();
  void RunSqlFile();

  TDBObjectFactory* FSourceDBObjectFactory = nullptr;
  TDBObjectFactory* FDestDBObjectFactory = nullptr;
  TDBConvertObjectFactory* FSourceConvertObjectFactory = nullptr;
  TDBConvertObjectFactory* FDestConvertObjectFactory = nullptr;
};
