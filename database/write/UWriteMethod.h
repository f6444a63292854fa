// How a database writer sends its rows: the executor it makes for a work.
// The names ("loader", "batch_operate", ...) are the texts of the log and of
// the tools that choose a method by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TWriteMethod {
  Loader,        // "loader": LOAD DATA LOCAL INFILE of a temporary file
  BatchOperate,  // "batch_operate": multi-row statements
  ValuesArray,   // "values_array": one statement bound with arrays
  SimpleUpsert,  // "simple_upsert": update, then insert when nothing matched
  OneByOne,      // "one_by_one": one statement per row
};

// The name of a method.
std::string WriteMethodText(TWriteMethod method);
// The method of a name (exact letter case); none for any other text.
std::optional<TWriteMethod> WriteMethodOf(std::string_view text);
