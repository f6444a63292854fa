// How a load treats the rows already in its table. The session models keep
// the load type as its text ("Append", "Replace", "Update", "Upsert"); code
// that acts on it reads the text with LoadTypeOf.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TLoadType {
  Append,   // insert the rows
  Replace,  // empty the table before the first row, then insert
  Update,   // update the rows whose key matches
  Upsert,   // update, or insert where no row has the key
};

// "Append", "Replace", "Update" or "Upsert".
std::string LoadTypeText(TLoadType loadType);
// The load type of a text, letter case ignored (nothing trimmed); none for
// any other text, the empty one included.
std::optional<TLoadType> LoadTypeOf(std::string_view text);
