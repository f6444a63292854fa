// The sessions a session pool writes on, each with a worker thread
// (TSessionWorker): the logon's connection and its twins (same logon,
// database and session settings), what each waits for a row lock, their
// loss and replacement, and the connection that ends their statements on
// Stop (TSessionInterrupter). The pool's scheduler decides which batch runs
// where; this decides which sessions there are.
//
// Session 0 is the logon's connection, lent by the caller: its special
// rules are all here (IsLogon and the places that ask it):
// - it is the only session where the destination lives in it (a temporary
//   table: BoundToLogon), and is then never replaced: another session would
//   not see the table, and might write into one of the same name;
// - it is the session a command run alone prefers while it lives (First);
// - where it is replaced, the new session takes the run's lock too
//   (TCommitDecider::HoldRunLock);
// - when the pool closes it is left as the pool found it: no transaction of
//   the pool's open, and its own lock wait.
//
// A session the server refuses at the start leaves the set with the ones it
// has; a session lost while working is replaced by a new twin where one can
// be opened (else it drops out); each says so once in the notes. Used by
// the thread that opened it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "USessionInterrupter.h"
#include "USessionWorker.h"
#include "UUniConnection.h"

class TCommitDecider;

class TSessionSet {
public:
  // Prepares a further session (e.g. the statement the batches run);
  // raising leaves the session out.
  using TPrepare = std::function<void(TUniConnection&, int session)>;
  struct TOptions {
    int Sessions = 1;           // at most
    bool SideBySide = false;    // more than the logon's session
    bool BoundToLogon = false;  // the destination lives in the logon's session
    TPrepare Prepare;           // kept for the sessions that replace lost ones
    TCommitDecider* Decider = nullptr;  // lent; may be null
  };

  static constexpr int kLogon = 0;
  static bool IsLogon(int session) { return session == kLogon; }

  ~TSessionSet() { Close(false); }

  // Opens the sessions on logon (lent, idle): the logon's, the connection
  // that ends statements on Stop, then up to Sessions - 1 twins. Where the
  // account lets no connection be opened for ending statements, the last
  // twin is given that job (Stop must be able to act).
  void Open(TUniConnection& logon, const TOptions& options);
  // Closes the further sessions and the interrupting connection; restore:
  // the logon's session is left as the pool found it.
  void Close(bool restore) noexcept;

  bool Empty() const { return FSessions.empty(); }
  int Size() const { return static_cast<int>(FSessions.size()); }
  bool Live(int session) const { return FSessions[static_cast<size_t>(session)].Live; }
  int LiveCount() const;
  // The first session that lives (the logon's while it lives); -1: none.
  int First() const;
  TSessionWorker& Worker(int session) { return *FSessions[static_cast<size_t>(session)].Worker; }
  // The logon's connection, while the set is open.
  TUniConnection* Logon() const { return FLogon; }

  // The logon session's own lock wait (0: none to set), and the lock wait
  // to set on a session before a command that is to wait wanted seconds (0:
  // it does already, or there is nothing to set).
  int OwnLockWait() const { return FOwnLockWait; }
  int LockWaitFor(int session, int wanted);

  // The session is lost (why): the statement it may still run is ended
  // where endStatement (never at a commit: its outcome would change), and a
  // new twin takes its place where one may and can.
  void Lose(int session, const std::string& why, bool endStatement);
  // A new twin for a lost session: whether one took its place.
  bool Replace(int session);
  // Ends the statements that write rows on every session (Stop); stopped:
  // no session is replaced any more.
  void Interrupt();

  void AddNote(std::string note) { FNotes.push_back(std::move(note)); }
  std::vector<std::string> TakeNotes();
  const std::string& LastNote() const;

private:
  struct TSession {
    std::unique_ptr<TSessionWorker> Worker;
    bool Live = true;
    int LockWait = 0;  // the innodb_lock_wait_timeout it runs with now
  };
  bool Replaceable(int session) const { return !(IsLogon(session) && FOptions.BoundToLogon); }
  // A twin of the logon with its settings as they were when the set opened.
  std::unique_ptr<TUniConnection> OpenTwin() const;

  TUniConnection* FLogon = nullptr;
  TOptions FOptions;
  std::optional<TUniSessionSettings> FSettings;  // the logon's, as the set opened
  std::vector<TSession> FSessions;
  TSessionInterrupter FInterrupter;
  int FOwnLockWait = 0;
  bool FStopped = false;
  std::vector<std::string> FNotes;
};
