// Rows per second into one InnoDB table through the data-access layer:
// array-bound INSERT (1000 rows per batch, a commit per batch) against the
// server's own bulk path (LOAD DATA LOCAL through the loader) and row-by-row
// prepared INSERTs, all in this process on the same server.
//   TABULON_TEST_DB_HOST/PORT/USER/PASSWORD name the server;
//   argument 1: rows (default 200000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniLoader.h"
#include "UUniQuery.h"

namespace {

std::string Env(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

constexpr int kColumns = 8;
const char* const kCreate =
    "create table b (id int primary key, c1 varchar(40), c2 int, c3 double, c4 varchar(40), c5 datetime,"
    " c6 bigint, c7 varchar(80))";

// The values of one row, written into reused text buffers.
struct TRow {
  std::string v[kColumns];
  void Fill(int64_t i) {
    v[0] = std::to_string(i);
    v[1] = "name " + std::to_string(i % 9973);
    v[2] = std::to_string(i % 100000);
    v[3] = std::to_string(i) + ".25";
    v[4] = "city O'Brien \\ " + std::to_string(i % 113);
    v[5] = "2024-02-29 13:45:07";
    v[6] = std::to_string(i * 7919);
    v[7] = "a longer text value for the last column, row " + std::to_string(i);
  }
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Reset(TUniConnection& c) {
  c.ExecSQL("drop table if exists b");
  c.ExecSQL(kCreate);
}

}  // namespace

int main(int argc, char** argv) {
  if (Env("TABULON_TEST_DB_PORT", "").empty()) {
    std::fprintf(stderr, "set TABULON_TEST_DB_HOST/PORT/USER/PASSWORD\n");
    return 2;
  }
  const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 200000;
  TUniConnection c;
  c.SetProviderName("MySQL");
  c.SetServer(Env("TABULON_TEST_DB_HOST", "127.0.0.1"));
  c.SetPort(std::atoi(Env("TABULON_TEST_DB_PORT", "3306").c_str()));
  c.SetUsername(Env("TABULON_TEST_DB_USER", "root"));
  c.SetPassword(Env("TABULON_TEST_DB_PASSWORD", ""));
  c.Connect();
  c.ExecSQL("create database if not exists tabulon_bench");
  c.SetDatabase("tabulon_bench");
  TRow row;

  // Baseline: the server's bulk path.
  Reset(c);
  auto t0 = std::chrono::steady_clock::now();
  {
    TUniLoader loader(&c);
    loader.SetTableName("`b`");
    loader.SetColumns({"id", "c1", "c2", "c3", "c4", "c5", "c6", "c7"});
    for (int64_t i = 0; i < rows; ++i) {
      row.Fill(i);
      for (int k = 0; k < kColumns; ++k) loader.PutColumnData(k, row.v[k]);
      loader.EndRow();
      if (loader.PendingRows() == 50000) loader.Load();
    }
    loader.Load();
  }
  double loadSec = Seconds(t0);

  // Array binding, 1000 rows per batch, each batch its own transaction.
  Reset(c);
  t0 = std::chrono::steady_clock::now();
  {
    TUniQuery q(&c);
    q.SetSQL("insert into b values (:id, :c1, :c2, :c3, :c4, :c5, :c6, :c7)");
    const int batch = 1000;
    q.Params().SetArraySize(batch);
    TUniParam* p[kColumns];
    for (int k = 0; k < kColumns; ++k) p[k] = &q.Params()[k];
    int n = 0;
    for (int64_t i = 0; i < rows; ++i) {
      row.Fill(i);
      p[0]->SetInteger(n, i);
      for (int k = 1; k < kColumns; ++k) p[k]->SetString(n, row.v[k]);
      if (++n == batch) {
        q.Execute(n);
        n = 0;
      }
    }
    if (n) q.Execute(n);
  }
  double arraySec = Seconds(t0);

  // Row by row, one prepared statement, a commit every 1000 rows.
  const int64_t slowRows = rows / 10;
  Reset(c);
  t0 = std::chrono::steady_clock::now();
  {
    TUniQuery q(&c);
    q.SetSQL("insert into b values (:id, :c1, :c2, :c3, :c4, :c5, :c6, :c7)");
    q.Prepare();
    c.StartTransaction();
    for (int64_t i = 0; i < slowRows; ++i) {
      row.Fill(i);
      q.Params()[0].SetAsInteger(i);
      for (int k = 1; k < kColumns; ++k) q.Params()[k].SetAsString(row.v[k]);
      q.Execute();
      if ((i + 1) % 1000 == 0) {
        c.Commit();
        c.StartTransaction();
      }
    }
    c.Commit();
  }
  double rowSec = Seconds(t0);
  c.ExecSQL("drop database tabulon_bench");

  std::printf("rows: %lld x %d columns\n", static_cast<long long>(rows), kColumns);
  std::printf("LOAD DATA LOCAL (loader):        %10.0f rows/s  1.00\n", rows / loadSec);
  std::printf("array-bound INSERT, 1000/batch:  %10.0f rows/s  %.2f\n", rows / arraySec, loadSec / arraySec);
  std::printf("row-by-row prepared INSERT:      %10.0f rows/s  %.2f  (%lld rows)\n", slowRows / rowSec,
              (slowRows / rowSec) / (rows / loadSec), static_cast<long long>(slowRows));
  return 0;
}
