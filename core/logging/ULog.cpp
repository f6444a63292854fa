/*
 * Keeps named loggers in one list that is created on first use and searched in order.
 */
#include "ULog.h"

#include <memory>
#include <utility>
#include <vector>

#include "USysUtils.h"

namespace {
struct TLoggerRegistry {
  std::vector<std::pair<std::string, std::unique_ptr<TLogger>>> Items;
};

TLoggerRegistry& Registry() {
  static TLoggerRegistry registry;
  return registry;
}
}  // namespace

TLogger* TLog::GetLogger() { return GetLogger("Global"); }

TLogger* TLog::GetLogger(const std::string& name) {
  auto& items = Registry().Items;
  for (auto& [key, logger] : items)
    if (SameText(key, name)) return logger.get();
  // The vector may move its elements as it grows, but each logger stays put on the heap, so
  // pointers handed out earlier remain valid.
  items.emplace_back(name, std::make_unique<TLogger>());
  return items.back().second.get();
}

void TLog::Init() { Registry(); }

// Pointers from GetLogger dangle after this.
void TLog::Done() { Registry().Items.clear(); }
