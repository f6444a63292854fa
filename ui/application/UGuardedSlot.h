// No exception may cross a Qt frame. Every slot and event handler of the
// interface runs its body through GuardedCall (or is connected through
// Guarded): an exception it raises is logged at error level on "Global" and
// handed to the application's HandleException, once, and the program goes on.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

// Hands message to the application object's HandleException; without an
// application object (tests of single forms) the message is only logged at
// error level on "Global". An exception raised while another is being
// handled (in the error report, or a repaint beneath it) is only logged.
// Never raises.
void RouteException(const std::string& message) noexcept;
// The message of the exception being handled ("Unknown exception" for one
// that is not a std::exception). Call only inside a catch block.
std::string CurrentExceptionMessage() noexcept;

// Runs fn; an exception it raises goes to RouteException.
template <class F>
void GuardedCall(F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
  } catch (...) {
    RouteException(CurrentExceptionMessage());
  }
}

// A slot object that runs its function through GuardedCall. It accepts the
// arguments its function accepts, so Qt passes a signal only as many of its
// arguments as the function takes.
template <class F>
class TGuardedSlot {
public:
  explicit TGuardedSlot(F fn) : FFn(std::move(fn)) {}
  template <class... A>
  auto operator()(A&&... args) const -> decltype(std::declval<const F&>()(std::forward<A>(args)...), void()) {
    GuardedCall([&] { FFn(std::forward<A>(args)...); });
  }

private:
  F FFn;
};

// connect(button, &QPushButton::clicked, this, Guarded([this] { ... }));
template <class F>
TGuardedSlot<std::decay_t<F>> Guarded(F&& fn) {
  return TGuardedSlot<std::decay_t<F>>(std::forward<F>(fn));
}

// connect(btnNext, &QPushButton::clicked, this, Guarded(this, &TPage::btnNextClick));
template <class T, class R, class... Args>
auto Guarded(T* object, R (T::*method)(Args...)) {
  return Guarded([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); });
}
