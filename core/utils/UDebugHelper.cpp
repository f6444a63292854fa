/*
 * Keeps a debug-level copy of the "Global" log in memory, along with a set of items marked as
 * logged. Both live in one static state, which Init attaches at program start and Done detaches;
 * Init may attach a new log afterwards. Clear empties both but leaves the log attached.
 */
#include "UDebugHelper.h"

#include <memory>
#include <unordered_set>

#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "USysUtils.h"

namespace {
struct TDebugState {
  std::unique_ptr<TMemoryLogAppender> MemoryLog;
  std::unordered_set<std::string> LoggedItems;  // lower-case keys

  TDebugState() { Create(); }
  ~TDebugState() { Destroy(); }

  void Create() {
    // The first Init gets here twice, from the constructor and from its own call; this keeps a
    // second appender from being added.
    if (MemoryLog) return;
    MemoryLog = std::make_unique<TMemoryLogAppender>();
    MemoryLog->SetDebugLevel();
    MemoryLog->Capacity = 524288;
    TLog::GetLogger("Global")->AddAppender(MemoryLog.get());
  }
  void Destroy() {
    if (MemoryLog) {
      // The logger was given a plain pointer, so it must let go before the appender is freed.
      TLog::GetLogger("Global")->RemoveAppender(MemoryLog.get());
      MemoryLog.reset();
    }
    LoggedItems.clear();
  }
};

// The registry is created inside this constructor, so it outlives the state.
TDebugState& State() {
  static TDebugState state;
  return state;
}

// Attached at program start whenever this unit is part of the program.
const bool GDebugHelperInitialised = (TDebugHelper::Init(), true);
}  // namespace

void TDebugHelper::Init() { State().Create(); }

void TDebugHelper::Done() { State().Destroy(); }

void TDebugHelper::GetLogText(std::string& text) {
  TDebugState& s = State();
  // After Done there is no memory log and the text is empty.
  text = s.MemoryLog ? s.MemoryLog->GetText() : std::string();
}

std::string TDebugHelper::GetLogText() {
  std::string t;
  GetLogText(t);
  return t;
}

void TDebugHelper::Clear() {
  TDebugState& s = State();
  if (s.MemoryLog) s.MemoryLog->Clear();
  s.LoggedItems.clear();
}

void TDebugHelper::AddLoggedItem(const std::string& text) { State().LoggedItems.insert(LowerCase(text)); }

bool TDebugHelper::IsItemLogged(const std::string& text) { return State().LoggedItems.count(LowerCase(text)) != 0; }
