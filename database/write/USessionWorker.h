// A server session with a thread of its own. The worker runs the commands
// handed to it one at a time, in the order given, and hands back each one's
// outcome through a future. It keeps no state of the work: whoever posts the
// commands owns that. While a command runs, its connection is lent to the
// worker's thread (TUniConnection::TLease); between commands it is the
// poster's again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TUniConnection;

#include "UUniProvider.h"

// A row a command could not write while the rest of its work went on (a
// statement of its own that the server refused without ending the
// transaction).
struct TRowError {
  int64_t Row = 0;  // the command's own number of the row
  int Code = 0;
  TUniErrorKind Kind = TUniErrorKind::Other;
  std::string Message;
};

// What one command did.
struct TSessionStep {
  enum class TKind {
    Done,     // it did what it was asked
    Failed,   // the server refused it; the session lives on
    Skipped,  // it did nothing (the transaction it belongs to had ended)
    Lost,     // the connection is gone (or gave no answer in time): what the
              // server did of the command is unknown
  };
  TKind Kind = TKind::Done;
  int Code = 0;        // the server's or client library's error number
  TUniErrorKind ErrorKind = TUniErrorKind::Other;  // and its kind
  std::string Error;   // its message
  int64_t Rows = 0;    // rows the command wrote
  int64_t Warnings = 0;
  std::vector<TRowError> RowErrors;
  // A two-phase commit: its first phase was answered (the transaction was
  // prepared), so it leaves the server only committed.
  bool Prepared = false;
  // A command of several statements whose failure ended the transaction:
  // the statement that failed (those before it ran); -1 where not known.
  int64_t FailedStatement = -1;

  bool Ok() const { return Kind == TKind::Done; }
  static TSessionStep Fail(TKind kind, int code, std::string error,
                           TUniErrorKind errorKind = TUniErrorKind::Other) {
    TSessionStep s;
    s.Kind = kind;
    s.Code = code;
    s.ErrorKind = kind == TKind::Lost ? TUniErrorKind::ConnectionLost : errorKind;
    s.Error = std::move(error);
    return s;
  }
  // The step of a command that raised e: Lost when the connection is gone.
  static TSessionStep FromException(const std::exception& e);
};

class TSessionWorker {
public:
  using TCommand = std::function<TSessionStep(TUniConnection&)>;

  // The session's connection: lent (the logon's) or owned.
  TSessionWorker(int number, TUniConnection* lent, std::unique_ptr<TUniConnection> owned);
  // The command running is let finish; the ones queued are not run (their
  // futures tell "The session was stopped").
  ~TSessionWorker();
  TSessionWorker(const TSessionWorker&) = delete;
  TSessionWorker& operator=(const TSessionWorker&) = delete;

  // Queues command; its outcome comes through the future. A command that
  // raises is told as Failed with the exception's text (Lost for a lost
  // connection).
  std::shared_future<TSessionStep> Post(TCommand command);
  int Number() const { return FNumber; }
  // The connection is the logon's, lent to the worker.
  bool Lent() const { return !FOwned; }
  // The number the session's connection was given at logon
  // (TUniConnection::ServerThreadId), and the session as its server knows
  // it (TUniConnection::ServerSession), read when the worker was made;
  // unknown: 0, empty.
  int64_t ThreadId() const { return FThreadId; }
  const TUniServerSession& ServerSession() const { return FServerSession; }

  // Marks the statements a command runs from now on as ones that may be
  // ended from outside (InterruptRunning), until EndInterruptible: a
  // command calls both, on the worker's thread, around the statements that
  // write rows (never around a commit).
  void BeginInterruptible();
  void EndInterruptible();
  // While the worker runs interruptible statements: calls interrupt (which
  // ends them, from another session) and returns true; the statements do
  // not leave that state meanwhile.
  bool InterruptRunning(const std::function<void()>& interrupt);

private:
  void Loop();

  const int FNumber;
  TUniConnection* FConnection;
  std::unique_ptr<TUniConnection> FOwned;
  int64_t FThreadId = 0;
  TUniServerSession FServerSession;
  std::mutex FInterruptMutex;
  bool FInterruptible = false;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::packaged_task<TSessionStep()>> FQueue;
  bool FStop = false;
  std::thread FThread;
};
