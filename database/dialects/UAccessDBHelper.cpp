/*
 * Quotes names and limits rows for Access, borrowing the row limit from the SQL Server helper.
 */
#include "UAccessDBHelper.h"

#include "UMsSqlDBHelper.h"
#include "USysUtils.h"

std::string TAccessDBHelper::QuoteName(std::string_view name) const {
  // "[my table]" passes unchanged, while "[a]b]" has an inner bracket and is refused below.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']' &&
      name.substr(1, name.size() - 2).find(']') == std::string_view::npos)
    return std::string(name);
  if (name.find(']') != std::string_view::npos)
    throw Exception("The name \"" + std::string(name) + "\" cannot be used in Access: it contains \"]\".");
  return "[" + std::string(name) + "]";
}

std::string TAccessDBHelper::AddRowLimit(std::string_view sql, int rowCount) const {
  return TMsSqlDBHelper::SelectTop(sql, rowCount);
}
