// What became of a transaction of the writer whose commit got no answer
// (its session was lost, or the answer did not come in time): decided here
// and nowhere else, by the server, never guessed.
// - Where the work's transactions are two-phase (TwoPhase), by that
//   transaction's fate on the server: committed from another session once
//   its own is gone (a prepared transaction leaves the server only
//   committed), rolled back with its session when it was not prepared, or
//   rolled back by the server.
// - Else by looking its rows up by a unique key where that is exact
//   (LookupKey): the table has no trigger (it may store other values than
//   those sent), no column of the key is one the server fills or changes
//   (an auto-increment column given 0 is numbered by the server), every
//   row gives the key through a plain parameter, and the values are
//   compared as the table stores them (through the columns' own types).
// - Where neither can tell, Unknown: its rows are "perhaps committed",
//   neither written again nor rejected.
// No session is ever ended from outside to find out.
//
// The work's transactions are two-phase where the server keeps a prepared
// transaction after its session is gone, the table every session sees
// (not a temporary table: it goes with its session) and no exact look-up
// could decide a lost commit (a prepare costs a round trip and a flush of
// the server's log per transaction). Their ids name the program, the run
// and the transaction: "tabulon.<host>.<process>.<run>.<n>"
// (TTransactionName). A prepared transaction whose run is gone can be left
// on the server (the program was killed between prepare and commit, or
// the server kept a lost session past the time the run waited for it): it
// holds its rows' locks and the table's metadata lock until it ends. So at
// the start and at the end of every work the prepared transactions of the
// program's runs that are gone are ended by one rule: committed, since a
// batch is prepared only once all its parts succeeded and every older
// batch committed. Each is told in the run's log. A run is gone when it is
// this process's and has ended; when it ran on this host in a process that
// is no more; or when it ran on another host and no session of the server
// holds its run lock, which the run holds on its logon's session while it
// lasts (and takes again on a session that replaces a lost one).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "USessionWorker.h"

class TSqlCreator;
class TStringList;
class TUniConnection;
class TUniParam;
struct TDestTableInfo;

enum class TCommitFate {
  Committed,     // every row of it is in the table
  NotCommitted,  // nothing of it stays
  Unknown,       // cannot be told: its rows are perhaps committed
};

// The id of one of the program's two-phase transactions.
struct TTransactionName {
  std::string Host;  // letters, digits and '-' of the host name, at most 16
  int64_t Process = 0;
  std::string Run;   // 8 hexadecimal digits, random
  int64_t Number = 0;

  std::string Text() const;
  // The name of the lock the run holds while it lasts.
  std::string RunLockName() const;
  // The id's parts; none for an id the program does not make.
  static std::optional<TTransactionName> Parse(std::string_view xid);
  // The host part for a host name.
  static std::string HostPart(std::string_view hostName);
};

class TCommitDecider {
public:
  // Runs a command on a live session of the work (a session pool's Query,
  // or the row-by-row writer's connection) and hands back its step.
  using TOnSession = std::function<TSessionStep(const std::function<TSessionStep(TUniConnection&)>&)>;
  // Takes a line for the run's log.
  using TNote = std::function<void(const std::string& line)>;

  // A transaction whose commit's answer was lost.
  struct TLost {
    std::string Xid;        // its two-phase id; empty for a plain one
    bool Prepared = false;  // its prepare was answered
    std::string Error;      // the loss's message
  };

  // Seconds Decide waits for the server to let go of a lost session's
  // transaction, unless the work says otherwise.
  static constexpr int kDecideSeconds = 30;
  // Times rows whose commit's answer was lost, and which the server did
  // not commit, are written again before they are told perhaps committed
  // (each time may lose its answer again).
  static constexpr int kLostCommitAttempts = 3;

  TCommitDecider() = default;
  // As End.
  ~TCommitDecider();
  TCommitDecider(const TCommitDecider&) = delete;
  TCommitDecider& operator=(const TCommitDecider&) = delete;

  // A work begins on logon (open and idle) for table (null: not known),
  // written by the creator's statement with fieldNames; inserts: the work
  // inserts rows (an update's or upsert's rows cannot be looked up: their
  // keys are in the table before). runAgain: rows a transaction left may be
  // written again (else they are rejected: the notes say so). The
  // prepared transactions of runs that are gone are ended first. Never
  // raises: what cannot be done is done without (no two-phase
  // transactions, no recovery).
  void Begin(TUniConnection& logon, const TDestTableInfo* table, const TStringList& fieldNames, TSqlCreator& creator,
             bool inserts, bool runAgain, int decideSeconds, TNote note);
  // The work ends: the prepared transactions of runs that are gone (this
  // one's among them) are ended, on the logon's session where it lives.
  void End() noexcept;
  bool Begun() const { return FBegun; }

  // Whether the work's transactions are two-phase.
  bool TwoPhase() const { return FTwoPhase; }
  // The id of the work's next two-phase transaction; empty without.
  std::string NextXid();
  // A session that takes the logon's place takes the run's lock too.
  void HoldRunLock(TUniConnection& session) noexcept;

  // The columns (indices of fieldNames) of the key a look-up compares
  // exactly; empty where there is none.
  const std::vector<int>& LookupKey() const { return FLookupKey; }
  // The key for table, fieldNames and the creator's statement (see above).
  static std::vector<int> ExactLookupKey(const TDestTableInfo* table, const TStringList& fieldNames,
                                         TSqlCreator& creator);

  // What became of lost, a transaction of rows rows: by its two-phase
  // transaction, else by lookUp (rows found by key; -1 where it cannot be
  // exact), which runs only where the first cannot tell. The run's log
  // gets one line saying how it was decided.
  TCommitFate Decide(const TOnSession& onSession, const TLost& lost, int64_t rows,
                     const std::function<int64_t()>& lookUp);
  // Of the count rows at positions first.. of values (one parameter per
  // column of LookupKey, in its order), how many the table holds, by a
  // locking read on a session (which waits while the server still ends the
  // lost transaction, up to the decide time); -1 when a key value is null
  // or the server cannot tell.
  int64_t CountStored(const TOnSession& onSession, const std::vector<TUniParam*>& values, int first, int count);

  // Ends, on session, the prepared transactions of the program's runs that
  // are gone (see above), this process's active runs aside; returns a line
  // for the log for each. Raises when the server's list cannot be read.
  static std::vector<std::string> EndLeftTransactions(TUniConnection& session);

private:
  void Recover(const char* when) noexcept;

  TUniConnection* FLogon = nullptr;
  const TStringList* FFieldNames = nullptr;
  TSqlCreator* FCreator = nullptr;
  TNote FNote;
  bool FBegun = false;
  bool FTwoPhase = false;
  bool FRunAgain = true;
  int FDecideSeconds = kDecideSeconds;
  std::vector<int> FLookupKey;
  std::string FTable;
  std::vector<std::string> FKeyNames;
  TTransactionName FName;  // of the next transaction, less its number
  bool FRunLock = false;   // the run's lock is held on the logon's session
};
