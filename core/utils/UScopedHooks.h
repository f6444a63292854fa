// A layer's hooks set aside for a while: every layer keeps the hooks the
// interface or the application object fills at start in one object, reached
// through one function (AppHooks(), AppSlots(), MainHooks(), TextHooks()).
// While a TScopedHooks lives that object is blank (every hook unset, as on a
// command-line run without an interface); when it ends, the set it replaced
// comes back. A test holds one per layer it touches and sets hooks through
// it (guard->ConfirmYesNo = ...), so no hook it sets survives the test.
#pragma once

#include <utility>

template <class THooks, THooks& (*Live)()>
class TScopedHooks {
public:
  TScopedHooks() : FSaved(std::exchange(Live(), THooks{})) {}
  ~TScopedHooks() { Live() = std::move(FSaved); }
  TScopedHooks(const TScopedHooks&) = delete;
  TScopedHooks& operator=(const TScopedHooks&) = delete;

  THooks* operator->() const { return &Live(); }
  THooks& operator*() const { return Live(); }

private:
  THooks FSaved;
};
