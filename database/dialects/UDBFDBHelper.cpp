/*
 * Passes naming to the static helpers of the SQLite dialect and adds a record-count test and a
 * rewrite of column types. AdjustCreateTableTypes reads the format from the destination
 * connection, then AdjustTypesForFormat changes the list in place.
 */
#include "UDBFDBHelper.h"

#include "UAppSlots.h"
#include "UDBObjectFactory.h"
#include "USqliteDBHelper.h"
#include "USysUtils.h"

std::string TDBFDBHelper::QuoteName(std::string_view name) const { return TSqliteDBHelper::QuoteSqliteName(name); }

std::string TDBFDBHelper::GetFullTableName(std::string_view, std::string_view table) const {
  return TSqliteDBHelper::SqliteTableName(table);
}

bool TDBFDBHelper::CanCountRecords(TUniConnection*, std::string_view sql) const {
  return LowerCase(sql).find("where ") == std::string::npos;
}

void TDBFDBHelper::AdjustCreateTableTypes(TStringList& columnTypes) const {
  TDBObjectFactory* destination = AppSlots().DBFDestinationFactory;
  if (!destination) return;
  AdjustTypesForFormat(columnTypes, destination->GetConnection()->SpecificOptions().Values("DBFFormat"));
}

void TDBFDBHelper::AdjustTypesForFormat(TStringList& columnTypes, std::string_view format) {
  if (format.empty() || format == "dfAuto" || format == "dfVisualFoxPro") return;
  for (int i = 0; i < columnTypes.Count(); ++i) {
    const std::string t = LowerCase(columnTypes.ValueFromIndex(i));
    if (t.find("varchar") != std::string::npos) {
      // Cutting just behind "var" turns both "varchar(40)" and "nvarchar(40)" into "char(40)"; 255
      // has its own case because a DBF character field holds at most 254.
      columnTypes.SetValueFromIndex(i, t == "varchar(255)" ? std::string("char(254)") : t.substr(t.find("var") + 3));
    } else if (t.find("datetime") != std::string::npos) {
      // A substring match, so "datetime2" becomes "date" too.
      columnTypes.SetValueFromIndex(i, "date");
    } else if (t == "integer" || t == "double" || t == "float") {
      columnTypes.SetValueFromIndex(i, "numeric");
    }
  }
}
