/*
 * Turns a provider name into a driver connection, reads the error kind out of an exception, and
 * supplies the default session for drivers that do not override Session(). That default answers
 * false to SupportsTwoPhase, so a caller can ask before starting a two-phase transaction; its
 * other operations raise. It holds no state, so one instance serves all connections that fall back
 * on it.
 */
#include "UUniProvider.h"

#include "UDBKind.h"
#include "UMySQLUniProvider.h"
#include "USQLiteUniProvider.h"
#include "USysUtils.h"

std::unique_ptr<TUniDriverConnection> CreateUniDriver(const std::string& providerName) {
  const std::optional<TDBKind> kind = DBKindOf(providerName);
  // An empty kind equals neither enumerator and so falls through to the exception.
  if (kind == TDBKind::MySQL) return CreateMySQLUniProvider();
  if (kind == TDBKind::SQLite) return CreateSQLiteUniProvider();
  throw Exception("Provider " + providerName + " is not supported");
}

TUniErrorKind UniErrorKindOf(const std::exception& e) {
  // The pointer form of the cast gives null for another exception type instead of throwing.
  const auto* u = dynamic_cast<const EUniError*>(&e);
  return u ? u->Kind() : TUniErrorKind::Other;
}

namespace {

// The session of an engine without these operations.
class TUnsupportedSession final : public TUniDriverSession {
public:
  int LockWaitSeconds() override { Refuse("A lock wait setting"); }
  void SetLockWaitSeconds(int) override { Refuse("A lock wait setting"); }
  bool SupportsTwoPhase() override { return false; }
  void TwoPhaseStart(const std::string&) override { Refuse("Two-phase commit"); }
  void TwoPhasePrepare(const std::string&) override { Refuse("Two-phase commit"); }
  void TwoPhaseCommit(const std::string&) override { Refuse("Two-phase commit"); }
  void TwoPhaseRollback(const std::string&) override { Refuse("Two-phase commit"); }
  std::vector<std::string> TwoPhaseRecover() override { Refuse("Two-phase commit"); }
  bool TryLockName(const std::string&) override { Refuse("A named lock"); }
  void ReleaseLockName(const std::string&) override { Refuse("A named lock"); }
  bool LockNameHeld(const std::string&) override { Refuse("A named lock"); }
  int64_t CountStoredKeys(const std::string&, const std::vector<std::string>&, const std::vector<TUniParam*>&, int,
                          int) override {
    Refuse("A key look-up");
  }

private:
  // Being noreturn lets the overrides that have a result call it without a return statement.
  [[noreturn]] static void Refuse(const char* what) { throw Exception(std::string(what) + " is not supported"); }
};

}  // namespace

TUniDriverSession& TUniDriverConnection::Session() {
  static TUnsupportedSession unsupported;
  return unsupported;
}
