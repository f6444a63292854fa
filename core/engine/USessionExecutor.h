// Runs a session: the base of the executors.
#pragma once

class TTaskSession;
class TOutputer;

class TSessionExecutor {
public:
  virtual ~TSessionExecutor() = default;
  virtual TSessionExecutor* SetSession(TTaskSession* session) {
    FSession = session;
    return this;
  }
  // Runs the session; false when the run itself broke down.
  virtual bool Execute() = 0;
  // Asks the run to stop before the next record.
  virtual void Stop() = 0;

protected:
  TTaskSession* FSession = nullptr;
  TOutputer* FOutputer = nullptr;
};
