// Runs an SQL text as a script on a connection, statement by statement. The
// first failing statement stops it: the statements before it stay done (no
// transaction is opened here) and an exception with the server's message
// leaves Execute, whose normal return is therefore always true.
#pragma once

#include "USqlExecutor.h"
#include "UUniScript.h"

class TUniConnection;

class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  TUniSqlExecutor& SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FConnection; }
  bool Execute(std::string_view sql) override;

private:
  void ScriptError(TUniScript& sender, const Exception& e, const std::string& sql, TErrorAction& action);

  TUniScript FScript;
  TUniConnection* FConnection = nullptr;
  bool FSuccess = false;
};
