// Rows per second written as an SQL script (INSERT per row, every value made
// an SQL literal) beside the same rows written as a quoted delimited text
// file, both into a temporary file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "UAppHooks.h"
#include "UDBConvertObjectFactory.h"
#include "USqlWriter.h"
#include "UTableStruct.h"
#include "UTxtWriter.h"

namespace {

// Works with both writers through the method names they share. BeforeWork and AfterWork lie inside
// the timed span, so what a writer does at its start and end counts towards its rate.
template <class W>
double RowsPerSecond(W& writer, const std::vector<std::vector<std::string>>& rows, int64_t count) {
  const auto t0 = std::chrono::steady_clock::now();
  writer.BeforeWork();
  for (int64_t r = 0; r < count; ++r) {
    // The few sample rows are repeated, so no time goes into making data: with two rows and a
    // count of 300,000, each is written 150,000 times.
    const auto& row = rows[r % rows.size()];
    writer.NewRow();
    for (size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<int>(i), row[i]);
    writer.Write();
  }
  writer.AfterWork();
  return static_cast<double>(count) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  // Set before a writer exists, so that a date parser requested through the hook during the run
  // can be made.
  AppHooks().DateFormatParserFactory = [](const std::string& kind) {
    return TDBConvertObjectFactory::CreateDateFormatParser(kind);
  };
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal. Afterwards it holds the real path.
  char dir[] = "/tmp/bench-sqlwriter-XXXXXX";
  if (!::mkdtemp(dir)) return 1;
  const std::string folder = dir;

  TTableStruct s;
  s.SetDBType("MySQL");
  s.Reset();
  s.LoadType = "Append";
  s.TableName = "orders";
  // The order matters: SetValue addresses a column by its index, so the values in rows must follow
  // this list. The type and format lists below go by name instead.
  s.FieldNames = {"id", "customer", "note", "amount", "qty", "ordered", "shipped", "city"};
  s.FieldTypes = {{"id", TFieldType::ftInteger},  {"customer", TFieldType::ftString},
                  {"note", TFieldType::ftMemo},     {"amount", TFieldType::ftBCD},
                  {"qty", TFieldType::ftInteger},   {"ordered", TFieldType::ftDate},
                  {"shipped", TFieldType::ftDateTime}, {"city", TFieldType::ftString}};
  s.FieldDBTypes = {"id=int(11)", "customer=varchar(60)", "note=text", "amount=decimal(12,2)", "qty=int(11)",
                    "ordered=date", "shipped=datetime", "city=varchar(40)"};
  s.DateFormats = {"ordered=yyyy-mm-dd", "shipped=yyyy-mm-dd hh24:mi:ss"};
  // The apostrophe, comma, line break and non-ASCII letters give both the SQL literals and the
  // quoted text something to handle.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "O'Brien & Sons", "first order, paid", "1250.50", "3", "2024-01-05", "2024-01-06 10:20:30", "Dublin"},
      {"2", "Müller GmbH", "line\r\nbreak", "-17.25", "12", "2023-12-31", "2024-01-02 08:00:00", "Köln"},
  };
  const int64_t n = 300000;

  TSqlWriter sql;
  sql.SetFileName(folder + "/out.sql");
  sql.SetEncoding("UTF-8");
  // The structure is passed by address; being declared before the writer, it is destroyed after
  // it.
  sql.SetTableStruct(&s);
  const double sqlRate = RowsPerSecond(sql, rows, n);

  TTxtWriter txt;
  txt.SetFileName(folder + "/out.csv");
  txt.SetEncoding("UTF-8");
  txt.SetDelimiter(",");
  txt.SetFieldNames(s.FieldNames);
  const double txtRate = RowsPerSecond(txt, rows, n);

  std::printf("%-28s %12.0f rows/s\n", "delimited text (baseline)", txtRate);
  // The last figure is a share of the baseline: 0.25 means the script is written at a quarter of
  // the text file's speed.
  std::printf("%-28s %12.0f rows/s  (%.2f of baseline)\n", "SQL script, 8 columns", sqlRate, sqlRate / txtRate);
  // rmdir removes only an empty folder, so the files go first. The results are ignored, so a name
  // that does not exist, such as the .bak, does not matter.
  std::remove((folder + "/out.sql").c_str());
  std::remove((folder + "/out.csv").c_str());
  std::remove((folder + "/out.sql.bak").c_str());
  ::rmdir(dir);
  return 0;
}
