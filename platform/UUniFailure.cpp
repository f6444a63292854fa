/*
 * Sorts error kinds into four fixed answers. Both overloads return references to statics that live
 * as long as the program, so a caller may keep one; the exception overload first asks for the kind
 * and then uses the same table.
 */
#include "UUniFailure.h"

const TUniFailure& FailureOf(TUniErrorKind kind) {
  //                                      lost   undone conflict waited
  static const TUniFailure kOther{false, false, false, false};
  static const TUniFailure kLost{true, true, false, false};
  static const TUniFailure kWaited{false, false, false, true};
  static const TUniFailure kConflicted{false, true, true, false};
  // There is no default label, so compilers that check enum switches can point out a kind added
  // later; until it is placed here it gets kOther, with every answer false.
  switch (kind) {
    case TUniErrorKind::ConnectionLost: return kLost;
    case TUniErrorKind::LockWaitTimeout: return kWaited;
    case TUniErrorKind::Deadlock:
    case TUniErrorKind::WriteConflict:
    case TUniErrorKind::TransactionEnded: return kConflicted;
    case TUniErrorKind::Other:
    case TUniErrorKind::DuplicateKey:
    case TUniErrorKind::UnknownTransaction:
    case TUniErrorKind::TransactionExists: break;
  }
  return kOther;
}

const TUniFailure& FailureOf(const std::exception& e) { return FailureOf(UniErrorKindOf(e)); }
