#include "USessionSet.h"

#include <exception>
#include <utility>

#include "UCommitDecider.h"
#include "UDBKind.h"
#include "USysUtils.h"
#include "UUniProvider.h"

namespace {

std::string Sessions(int n) { return IntToStr(n) + (n == 1 ? " session." : " sessions."); }

}  // namespace

std::unique_ptr<TUniConnection> TSessionSet::OpenTwin() const {
  auto twin = std::make_unique<TUniConnection>();
  FLogon->OpenTwin(*twin, *FSettings);
  return twin;
}

void TSessionSet::Open(TUniConnection& logon, const TOptions& options) {
  Close(false);
  FLogon = &logon;
  FOptions = options;
  FStopped = false;
  const bool mysql = logon.ProviderKind() == TDBKind::MySQL;
  FOwnLockWait = 0;
  FSettings.reset();
  if (mysql) {
    try {
      FOwnLockWait = logon.Driver().Session().LockWaitSeconds();
    } catch (const std::exception&) {
      FOwnLockWait = 0;  // a server without InnoDB: nothing to set
    }
    // The logon's settings, for the further sessions and for those that
    // take a lost one's place (when the logon's session may be busy or
    // lost).
    try {
      FSettings = logon.ReadSessionSettings();
    } catch (const std::exception& e) {
      FNotes.push_back(std::string("The session's settings could not be read (") + e.what() +
                       "): the rows are written on 1 session, and Stop ends the load only once the statement it "
                       "waits for ends.");
    }
  }
  // The connection that ends statements on Stop comes first: at the
  // account's limit a write session does without it, not Stop.
  std::string interrupterFailure;
  if (FSettings) {
    try {
      FInterrupter.Take(OpenTwin());
    } catch (const std::exception& e) {
      interrupterFailure = e.what();
    }
  }
  std::vector<std::unique_ptr<TUniConnection>> twins;
  const int wanted = options.BoundToLogon || !options.SideBySide ? 1 : options.Sessions;
  for (int i = 1; i < wanted && FSettings; ++i) {
    try {
      auto twin = OpenTwin();
      if (options.Prepare) options.Prepare(*twin, i);
      twins.push_back(std::move(twin));
    } catch (const std::exception& e) {
      FNotes.push_back("Write session " + IntToStr(i + 1) + " of " + IntToStr(wanted) + " could not be opened (" +
                       e.what() + "): the rows are written on " + Sessions(i));
      break;
    }
  }
  if (FSettings && !FInterrupter.Available()) {
    if (!twins.empty()) {
      FInterrupter.Take(std::move(twins.back()));
      twins.pop_back();
      FNotes.push_back("The connection that ends statements on Stop could not be opened (" + interrupterFailure +
                       "): write session " + IntToStr(static_cast<int64_t>(twins.size()) + 2) +
                       " takes its place; the rows are written on " +
                       Sessions(static_cast<int>(twins.size()) + 1));
    } else {
      FInterrupter.SetUnavailable(interrupterFailure);
      FNotes.push_back("The connection that ends statements on Stop could not be opened (" + interrupterFailure +
                       "): Stop ends the load only once the statement it waits for ends.");
    }
  }
  FSessions.clear();
  FSessions.reserve(twins.size() + 1);
  FSessions.push_back({std::make_unique<TSessionWorker>(kLogon, &logon, nullptr), true, FOwnLockWait});
  int n = 1;
  for (auto& twin : twins) {
    FSessions.push_back({std::make_unique<TSessionWorker>(n, nullptr, std::move(twin)), true, FOwnLockWait});
    ++n;
  }
}

void TSessionSet::Close(bool restore) noexcept {
  try {
    if (restore && !FSessions.empty() && Live(kLogon) && Worker(kLogon).Lent()) {
      TSession& logon = FSessions[kLogon];
      const int lockWait = logon.LockWait != FOwnLockWait ? FOwnLockWait : 0;
      logon.Worker
          ->Post([lockWait](TUniConnection& c) {
            if (c.InTransaction() || c.ServerInTransaction()) c.Rollback();
            if (lockWait > 0) c.Driver().Session().SetLockWaitSeconds(lockWait);
            return TSessionStep();
          })
          .wait();
    }
  } catch (...) {
  }
  FSessions.clear();
  FInterrupter.Close();
  FLogon = nullptr;
}

int TSessionSet::LiveCount() const {
  int n = 0;
  for (const TSession& s : FSessions) n += s.Live ? 1 : 0;
  return n;
}

int TSessionSet::First() const {
  for (size_t s = 0; s < FSessions.size(); ++s)
    if (FSessions[s].Live) return static_cast<int>(s);
  return -1;
}

int TSessionSet::LockWaitFor(int session, int wanted) {
  TSession& s = FSessions[static_cast<size_t>(session)];
  if (wanted <= 0 || wanted == s.LockWait) return 0;
  return s.LockWait = wanted;
}

std::vector<std::string> TSessionSet::TakeNotes() { return std::exchange(FNotes, {}); }

const std::string& TSessionSet::LastNote() const {
  static const std::string none = "no write session is left";
  return FNotes.empty() ? none : FNotes.back();
}

bool TSessionSet::Replace(int session) {
  if (!FLogon || FStopped || !FSettings) return false;
  if (!Replaceable(session)) {
    // Another session would not see the destination (a temporary table,
    // gone with the lost one), and might reach a table of the same name.
    FNotes.push_back("Write session 1 is not opened again: the table lives in the logon's session, and went with it.");
    return false;
  }
  try {
    std::unique_ptr<TUniConnection> twin = OpenTwin();
    TSession& s = FSessions[static_cast<size_t>(session)];
    // The lost session's worker ends first (what it still has to run fails
    // at once): nothing of its thread may meet what is prepared for the new
    // one.
    s.Worker = std::make_unique<TSessionWorker>(session, nullptr, nullptr);
    if (FOptions.Prepare) FOptions.Prepare(*twin, session);
    if (IsLogon(session) && FOptions.Decider) FOptions.Decider->HoldRunLock(*twin);
    s.Worker = std::make_unique<TSessionWorker>(session, nullptr, std::move(twin));
    s.Live = true;
    s.LockWait = FOwnLockWait;
    FNotes.push_back("Write session " + IntToStr(session + 1) + " was opened again.");
    return true;
  } catch (const std::exception& e) {
    FNotes.push_back("Write session " + IntToStr(session + 1) + " could not be opened again (" + e.what() + ").");
    return false;
  }
}

void TSessionSet::Lose(int session, const std::string& why, bool endStatement) {
  if (session < 0 || session >= Size()) return;
  TSession& s = FSessions[static_cast<size_t>(session)];
  if (!s.Live) return;
  s.Live = false;
  // The server may still run the statement that got no answer, holding the
  // locks of the rows it wrote: it is ended, so that the rows can be
  // written again at once. A failure means the session ended already, or
  // that its statement cannot be ended: the server ends it in its time.
  if (endStatement) FInterrupter.End(*s.Worker);
  FNotes.push_back("Write session " + IntToStr(session + 1) + " was lost (" + why + ").");
  if (Replace(session)) return;
  FNotes.push_back(LiveCount() > 0 ? "Its rows are written on the other sessions." : "No session is left to write on.");
}

void TSessionSet::Interrupt() {
  FStopped = true;
  for (size_t i = 0; i < FSessions.size(); ++i) {
    TSession& s = FSessions[i];
    if (!s.Live) continue;
    std::string failure;
    s.Worker->InterruptRunning([&] { failure = FInterrupter.End(*s.Worker); });
    if (!failure.empty())
      FNotes.push_back("The statement that write session " + IntToStr(static_cast<int64_t>(i) + 1) +
                       " runs was not ended (" + failure + "): the run ends when it does.");
  }
}
