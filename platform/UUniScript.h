// Runs an SQL text statement by statement. The text is split by the layer
// itself (quotes, comments and "DELIMITER" lines respected), so the failing
// statement is always known. ":name" parameters anywhere in the text form one
// parameter list; each statement gets the values of the names it uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "UUniParams.h"

class TUniConnection;
class TUniQuery;
class Exception;

// What the script does after a failed statement.
enum class TErrorAction { eaFail, eaAbort, eaContinue };

class TUniScript {
public:
  // After each statement that ran: its text and the rows it affected.
  using TAfterExecuteEvent = std::function<void(TUniScript& sender, const std::string& sql, int64_t rowsAffected)>;
  // After a failed statement: the error, the statement and the action, which
  // starts as eaFail (the error leaves Execute); eaAbort ends the script
  // quietly, eaContinue goes on with the next statement. An exception thrown
  // by the handler leaves Execute.
  using TErrorEvent =
      std::function<void(TUniScript& sender, const Exception& e, const std::string& sql, TErrorAction& action)>;

  explicit TUniScript(TUniConnection* connection = nullptr) : FConnection(connection) {}

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection) { FConnection = connection; }
  const std::string& SQL() const { return FSQL; }
  void SetSQL(std::string_view sql);
  TUniParams& Params() { return FParams; }

  // Rows of a statement that returns them are opened in this query; a later
  // statement closes them, so the rows of a final select stay readable.
  void SetDataSet(TUniQuery* query) { FDataSet = query; }
  TUniQuery* DataSet() const { return FDataSet; }

  void SetAfterExecute(TAfterExecuteEvent handler) { FAfterExecute = std::move(handler); }
  void SetOnError(TErrorEvent handler) { FOnError = std::move(handler); }

  void Execute();

private:
  TUniConnection* FConnection;
  std::string FSQL;
  TUniParams FParams;
  TUniQuery* FDataSet = nullptr;
  TAfterExecuteEvent FAfterExecute;
  TErrorEvent FOnError;
};
