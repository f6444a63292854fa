// Runs an SQL text and tells whether it succeeded.
#pragma once

#include <string>
#include <string_view>

class TSqlExecutor {
public:
  virtual ~TSqlExecutor() = default;
  virtual bool Execute(std::string_view sql) = 0;
};
