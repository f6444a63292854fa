/*
 * Finds out what became of a transaction whose commit got no answer, and ends prepared
 * transactions that earlier runs left on the server. Begin picks the means for the work: looking
 * rows up by a unique key where that is exact, else two-phase transactions where the server and
 * the table allow them. NextXid then names each batch's transaction, and Decide asks the server
 * about a lost one by that name or through the caller's lookup. The name carries host, process and
 * run, so another run can tell whether its maker still lives. End closes the work and is harmless
 * when called twice.
 */
#include "UCommitDecider.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "UDBKind.h"
#include "UDestTableInfo.h"
#include "ULog.h"
#include "UProcessInfo.h"
#include "USqlCreator.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniParam.h"
#include "UUniProvider.h"
#include "UUniTwoPhase.h"

namespace {

constexpr std::string_view kPrefix = "tabulon.";
// Keeps the names within MySQL's 64 characters for a lock name or a global transaction id: 8 for
// the prefix, 16 for the host, 10 for a process number, 8 for the run, up to 19 for the number and
// 3 dots make 64.
constexpr size_t kHostChars = 16;

// The runs of this process that have begun and not ended.
std::mutex& ActiveRunsLock() {
  static std::mutex lock;
  return lock;
}
// Read and changed only with ActiveRunsLock held.
std::set<std::string>& ActiveRuns() {
  static std::set<std::string> runs;
  return runs;
}
bool RunActive(const std::string& run) {
  const std::lock_guard<std::mutex> lock(ActiveRunsLock());
  return ActiveRuns().count(run) > 0;
}

std::string NewRun() {
  std::random_device device;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(device()));
  return hex;
}

// Whether the run that made name is gone (see the header).
bool RunGone(const TTransactionName& name, TUniConnection& session) {
  // On the same host the process number answers, and within this process the set of active runs
  // does. A number the system has since given to another process makes the run look alive, so its
  // transaction is left alone. For another host only the run's named lock can tell.
  if (name.Host == TTransactionName::HostPart(HostName())) {
    if (name.Process == CurrentProcessId()) return !RunActive(name.Run);
    return !ProcessRunning(name.Process);
  }
  return !session.Driver().Session().LockNameHeld(name.RunLockName());
}

bool SessionIdle(TUniConnection& c) {
  return c.Connected() && c.ProviderKind() == TDBKind::MySQL && !c.InTransaction() && !c.ServerInTransaction();
}

}  // namespace

// Makes a host name fit for a dotted id: "load_srv.local" becomes "load-srv", and an empty name
// becomes "-". Applying it to its own result changes nothing, which Parse uses to check the host
// field.
std::string TTransactionName::HostPart(std::string_view hostName) {
  std::string part;
  for (char ch : hostName) {
    if (part.size() == kHostChars) break;
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
    if (ch == '.') break;  // the host, not its domain
    part += plain ? ch : '-';
  }
  return part.empty() ? std::string("-") : part;
}

std::string TTransactionName::RunLockName() const {
  return std::string(kPrefix) + Host + "." + IntToStr(Process) + "." + Run;
}

std::string TTransactionName::Text() const { return RunLockName() + "." + IntToStr(Number); }

// Accepts only what Text could have written, since whatever parses here may be committed by
// EndLeftTransactions. "tabulon.srv-1.4711.00c0ffee.3" gives host srv-1, process 4711, run
// 00c0ffee and number 3.
std::optional<TTransactionName> TTransactionName::Parse(std::string_view xid) {
  if (xid.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::vector<std::string> parts;
  std::string_view rest = xid.substr(kPrefix.size());
  for (;;) {
    const size_t dot = rest.find('.');
    parts.emplace_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  if (parts.size() != 4) return std::nullopt;
  TTransactionName name;
  name.Host = parts[0];
  name.Run = parts[2];
  if (name.Host.empty() || name.Host != HostPart(name.Host)) return std::nullopt;
  if (name.Run.size() != 8 || name.Run.find_first_not_of("0123456789abcdef") != std::string::npos)
    return std::nullopt;
  // Converting the number back and comparing refuses other spellings such as "007", so a parsed
  // name yields the same lock name its run used.
  if (!TryStrToInt64(parts[1], name.Process) || name.Process <= 0 || IntToStr(name.Process) != parts[1])
    return std::nullopt;
  if (!TryStrToInt64(parts[3], name.Number) || name.Number <= 0 || IntToStr(name.Number) != parts[3])
    return std::nullopt;
  return name;
}

TCommitDecider::~TCommitDecider() { End(); }

std::vector<int> TCommitDecider::ExactLookupKey(const TDestTableInfo* table, const TStringList& fieldNames,
                                                TSqlCreator& creator) {
  // A trigger may store other key values than those sent, and a table whose facts are not known
  // may have one. An empty result means no exact lookup, which makes Begin consider two-phase
  // transactions and CountStored answer -1.
  if (!table || !table->Known || table->Triggers || table->FactsUnread) return {};
  for (const std::vector<std::string>& key : table->UniqueKeys) {
    // A key the server may fill or change (an auto-increment column given 0,
    // a generated column) is not stored as it was sent.
    if (std::any_of(key.begin(), key.end(), [&](const std::string& column) {
          return std::any_of(table->ServerFilledColumns.begin(), table->ServerFilledColumns.end(),
                             [&](const std::string& filled) { return SameText(filled, column); });
        }))
      continue;
    const std::vector<int> columns = TDestTableInfo::KeyColumns(key, fieldNames);
    // A value the statement converts (a date read by its format) is not
    // compared as sent.
    if (!columns.empty() && std::all_of(columns.begin(), columns.end(), [&](int c) {
          return creator.GetParamExpr(c) == ":" + creator.GetParamName(c);
        }))
      return columns;
  }
  return {};
}

// Keeps pointers to the logon, the field names and the creator, so these must outlive the work. An
// earlier work is ended first, while its own logon and name are still set.
void TCommitDecider::Begin(TUniConnection& logon, const TDestTableInfo* table, const TStringList& fieldNames,
                           TSqlCreator& creator, bool inserts, bool runAgain, int decideSeconds, TNote note) {
  End();
  FLogon = &logon;
  FFieldNames = &fieldNames;
  FCreator = &creator;
  FNote = std::move(note);
  FRunAgain = runAgain;
  FDecideSeconds = decideSeconds > 0 ? decideSeconds : kDecideSeconds;
  // Only for plain inserts does a key found in the table speak for the lost batch; otherwise the
  // row may have been there before.
  FLookupKey = inserts ? ExactLookupKey(table, fieldNames, creator) : std::vector<int>();
  FTable = creator.GetFullTableName();
  FKeyNames.clear();
  for (int c : FLookupKey) FKeyNames.push_back(creator.QuoteName(fieldNames.Strings(c)));
  FName = TTransactionName{TTransactionName::HostPart(HostName()), CurrentProcessId(), NewRun(), 0};
  {
    // Registered before Recover runs below, so that this run's own name counts as alive.
    const std::lock_guard<std::mutex> lock(ActiveRunsLock());
    ActiveRuns().insert(FName.Run);
  }
  FBegun = true;
  FTwoPhase = false;
  FRunLock = false;
  const bool idle = [&] {
    try {
      return SessionIdle(logon);
    } catch (const std::exception&) {
      return false;
    }
  }();
  if (idle && table && table->TwoPhaseCommit() && !table->Temporary && FLookupKey.empty()) {
    try {
      FTwoPhase = TUniTwoPhase(logon).Supported();
      // The lock shows runs on other hosts that this one lives. When it is not obtained, two-phase
      // stays on and End has no lock to release.
      if (FTwoPhase) FRunLock = logon.Driver().Session().TryLockName(FName.RunLockName());
    } catch (const std::exception& e) {
      // Without two-phase transactions a lost commit is decided otherwise,
      // or not at all.
      TLog::GetLogger()->Debug(std::string("TCommitDecider.Begin: ") + e.what());
      FTwoPhase = false;
    }
  }
  if (idle) Recover("start");
}

void TCommitDecider::End() noexcept {
  if (!FBegun) return;
  FBegun = false;
  {
    const std::lock_guard<std::mutex> lock(ActiveRunsLock());
    // Taken out before Recover, which would otherwise see this run as active and skip its
    // undecided transactions. The named lock is released only after that, so that other hosts do
    // not take the run for gone meanwhile.
    ActiveRuns().erase(FName.Run);
  }
  // The work's own transactions left undecided are ended too: the run is
  // over.
  Recover("end");
  if (FRunLock) {
    FRunLock = false;
    try {
      if (FLogon && FLogon->Connected()) FLogon->Driver().Session().ReleaseLockName(FName.RunLockName());
    } catch (const std::exception&) {
      // a session that is gone holds no lock
    }
  }
  FTwoPhase = false;
  FLogon = nullptr;
  FNote = nullptr;
}

void TCommitDecider::Recover(const char* when) noexcept {
  try {
    if (!FLogon || !SessionIdle(*FLogon) || !TUniTwoPhase(*FLogon).Supported()) return;
    for (const std::string& line : EndLeftTransactions(*FLogon)) {
      if (FNote)
        FNote(line);
      else
        TLog::GetLogger()->Info(line);
    }
  } catch (const std::exception& e) {
    // The next work tries again.
    TLog::GetLogger()->Debug(std::string("TCommitDecider: the prepared transactions left by other runs were not "
                                         "ended at the ") +
                             when + " of the work: " + e.what());
  }
}

// Commits what is left and does not roll it back: Decide reads a prepared transaction that has
// vanished as committed, and a rollback here would make that answer wrong. Ids that do not parse
// belong to others and are not touched.
std::vector<std::string> TCommitDecider::EndLeftTransactions(TUniConnection& session) {
  std::vector<std::string> lines;
  TUniTwoPhase twoPhase(session);
  for (const std::string& xid : twoPhase.Prepared()) {
    const std::optional<TTransactionName> name = TTransactionName::Parse(xid);
    if (!name || !RunGone(*name, session)) continue;
    const std::string whose = "the prepared transaction '" + xid + "' that a run of the program left (host " +
                              name->Host + ", process " + IntToStr(name->Process) + ")";
    switch (twoPhase.CommitDetached(xid)) {
      case TTwoPhaseFate::Committed:
        lines.push_back("Warning: " + whose + " was committed: its rows are in the table.");
        break;
      case TTwoPhaseFate::RolledBack:
        lines.push_back("Warning: " + whose + " had been rolled back by the server: none of its rows stay.");
        break;
      case TTwoPhaseFate::Held:
      case TTwoPhaseFate::Gone:
        break;  // still its session's, or ended meanwhile
    }
  }
  return lines;
}

// An empty id makes TBatchTransaction run a plain transaction. Begin sets the number to 0, so the
// first id ends in ".1", as Parse demands a number above 0.
std::string TCommitDecider::NextXid() {
  if (!FTwoPhase) return {};
  ++FName.Number;
  return FName.Text();
}

// A MySQL named lock goes with the session that holds it, so another session has to take it when
// the first is lost, or other hosts would count this run as gone.
void TCommitDecider::HoldRunLock(TUniConnection& session) noexcept {
  if (!FTwoPhase) return;
  try {
    session.Driver().Session().TryLockName(FName.RunLockName());
  } catch (const std::exception&) {
    // its own session's lock may still be held: the run counts as alive
  }
}

TCommitFate TCommitDecider::Decide(const TOnSession& onSession, const TLost& lost, int64_t rows,
                                   const std::function<int64_t()>& lookUp) {
  TCommitFate fate = TCommitFate::Unknown;
  std::string how;
  if (!lost.Xid.empty()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(FDecideSeconds);
    bool prepared = lost.Prepared;
    bool held = false;
    const TSessionStep step = onSession([&](TUniConnection& c) -> TSessionStep {
      TUniTwoPhase twoPhase(c);
      for (;;) {
        try {
          const std::vector<std::string> ids = twoPhase.Prepared();
          // Once seen prepared, it stays so through later rounds: the transaction may leave the
          // list between two questions, and Gone must then mean committed.
          prepared = prepared || std::find(ids.begin(), ids.end(), lost.Xid) != ids.end();
        } catch (const EUniError& e) {
          if (e.Kind() == TUniErrorKind::ConnectionLost) throw;
          // the list may not be read: the commit tells
        }
        switch (twoPhase.CommitDetached(lost.Xid)) {
          case TTwoPhaseFate::Committed: fate = TCommitFate::Committed; return {};
          case TTwoPhaseFate::RolledBack: fate = TCommitFate::NotCommitted; return {};
          // Gone: a prepared transaction leaves only committed; one that was
          // not prepared was rolled back with its session.
          case TTwoPhaseFate::Gone: fate = prepared ? TCommitFate::Committed : TCommitFate::NotCommitted; return {};
          case TTwoPhaseFate::Held: break;
        }
        // Still its session's (which the server has not yet seen go, or
        // which is ending it): asked again shortly.
        held = true;
        // Giving up returns a step that is Ok with the fate still Unknown; held is what tells this
        // case from the others below.
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    if (fate == TCommitFate::Committed) {
      how = "the server committed its transaction.";
    } else if (fate == TCommitFate::NotCommitted) {
      how = FRunAgain ? "the server did not commit its transaction: its rows are written again."
                      : "the server did not commit its transaction: its rows are rejected, not written again (the "
                        "table's triggers would fire again).";
    } else if (!step.Ok()) {
      how = "what became of its transaction '" + lost.Xid + "' cannot be found out (" + step.Error + ").";
    } else if (held) {
      how = "its transaction '" + lost.Xid + "' is still held by the lost session after " +
            IntToStr(FDecideSeconds) +
            " seconds: what became of it cannot be found out now (the next load commits it once the server lets "
            "go of that session).";
    }
  }
  // Reached with no id to ask about, as every answer about an id has filled how. A missing lookup
  // counts as -1, the same as one that cannot be exact.
  if (fate == TCommitFate::Unknown && how.empty()) {
    const int64_t found = lookUp ? lookUp() : -1;
    if (found < 0) {
      how = "what became of it cannot be found out.";
    } else {
      how = IntToStr(found) + " of its " + IntToStr(rows) + " rows are in the table.";
      // Of 100 rows, 100 found means committed and 0 means not committed. With 37 found the fate
      // stays Unknown, since a transaction is all or nothing and the count fits neither outcome.
      if (found == rows) fate = TCommitFate::Committed;
      if (found == 0) fate = TCommitFate::NotCommitted;
    }
  }
  const std::string line = "the server's answer to a commit was lost (" + lost.Error + "); " + how;
  if (FNote)
    FNote("Warning: " + line);
  else
    TLog::GetLogger()->Info(line);
  return fate;
}

// Expects one parameter per column of FLookupKey, in the same order, and counts positions first to
// first + count - 1. A null in any of them gives -1, because SQL equality does not match nulls and
// unique keys let them repeat.
int64_t TCommitDecider::CountStored(const TOnSession& onSession, const std::vector<TUniParam*>& values, int first,
                                    int count) {
  if (FLookupKey.empty() || FLookupKey.size() != values.size() || count <= 0) return -1;
  for (const TUniParam* p : values)
    for (int i = first; i < first + count; ++i)
      if (p->IsNull(i)) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(FDecideSeconds);
  for (;;) {
    const TSessionStep r = onSession([&](TUniConnection& conn) -> TSessionStep {
      TSessionStep s;
      s.Rows = conn.Driver().Session().CountStoredKeys(FTable, FKeyNames, values, first, count);
      return s;
    });
    if (r.Ok()) return r.Rows;
    // The lost transaction's rows are still locked while the server ends it.
    if (r.ErrorKind != TUniErrorKind::LockWaitTimeout || std::chrono::steady_clock::now() >= deadline) return -1;
  }
}
