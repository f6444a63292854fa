/*
 * Runs a text through FScript and turns the first script error into an exception for the caller of
 * Execute.
 */
#include "UUniSqlExecutor.h"

#include "UDBKindUtils.h"
#include "ULog.h"
#include "USysUtils.h"

TUniSqlExecutor::TUniSqlExecutor() {
  FScript.SetOnError([this](TUniScript& sender, const Exception& e, const std::string& sql, TErrorAction& action) {
    ScriptError(sender, e, sql, action);
  });
}

TUniSqlExecutor& TUniSqlExecutor::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  return *this;
}

bool TUniSqlExecutor::Execute(std::string_view sql) {
  TLog::GetLogger()->Debug(std::string(sql));
  FSuccess = true;
  FScript.SetConnection(FConnection);
  FScript.SetSQL(sql);
  FScript.Execute();
  // Reached only when the script raised nothing, so a failed script skips this step.
  if (FConnection) ReopenIfDBF(*FConnection);
  return FSuccess;
}

void TUniSqlExecutor::ScriptError(TUniScript&, const Exception& e, const std::string&, TErrorAction& action) {
  FSuccess = false;
  action = TErrorAction::eaAbort;
  // The new exception carries the message alone; the failing statement's text is not added.
  throw Exception(e.Message());
}
