// Rows per second into one InnoDB table: the program's Append (a block
// reader splitting a generated file into values, the record loop, the MySQL
// writer with its array-bound batches) against the server's own bulk path,
// LOAD DATA LOCAL INFILE run by the mariadb client on the same file and the
// same table, truncated between the runs. Also the row-by-row Upsert.
//   TABULON_TEST_DB_HOST/PORT/USER/PASSWORD name the server;
//   argument 1: rows (default 1000000); argument 2: upsert rows (default
//   rows / 20).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "UAppHooks.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "UIterativeConverter.h"
#include "UMysqlWriter.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

namespace {

std::string Env(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

constexpr int kColumns = 8;
const char* const kCreate =
    "create table b (id int primary key, c1 varchar(40), c2 int, c3 double, c4 varchar(40), c5 datetime,"
    " c6 bigint, c7 varchar(80)) engine=InnoDB";

// Tab-separated, LF-ended rows that need no escaping in LOAD DATA's format.
void Generate(const std::string& path, int64_t rows) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int64_t i = 0; i < rows; ++i) {
    line.clear();
    line += std::to_string(i) + '\t';
    line += "name " + std::to_string(i % 9973) + '\t';
    line += std::to_string(i % 100000) + '\t';
    line += std::to_string(i) + ".25\t";
    line += "city O'Brien " + std::to_string(i % 113) + '\t';
    line += "2024-02-29 13:45:07\t";
    line += std::to_string(i * 7919) + '\t';
    line += "a longer text value for the last column, row " + std::to_string(i) + '\n';
    out << line;
  }
}

// Reads the file in 4 MiB blocks and splits each line into views of the
// block: no text is built per line or per value.
class TBlockReader {
public:
  explicit TBlockReader(const std::string& path) : FFile(std::fopen(path.c_str(), "rb")), FBuf(4 << 20) {
    if (!FFile) throw Exception("cannot open " + path);
  }
  ~TBlockReader() { std::fclose(FFile); }
  bool Next() {
    for (;;) {
      const size_t nl = std::string_view(FBuf.data() + FPos, FLen - FPos).find('\n');
      if (nl != std::string_view::npos) {
        Split(std::string_view(FBuf.data() + FPos, nl));
        FPos += nl + 1;
        return true;
      }
      if (FEof) return false;
      const size_t rest = FLen - FPos;
      std::memmove(FBuf.data(), FBuf.data() + FPos, rest);
      if (rest == FBuf.size()) FBuf.resize(FBuf.size() * 2);
      const size_t n = std::fread(FBuf.data() + rest, 1, FBuf.size() - rest, FFile);
      FPos = 0;
      FLen = rest + n;
      if (n == 0) FEof = true;
    }
  }
  std::string_view Value(int i) const { return FValues[static_cast<size_t>(i)]; }
  int Count() const { return static_cast<int>(FValues.size()); }

private:
  void Split(std::string_view line) {
    FValues.clear();
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      FValues.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
  }

  std::FILE* FFile;
  std::vector<char> FBuf;
  size_t FPos = 0, FLen = 0;
  bool FEof = false;
  std::vector<std::string_view> FValues;
};

// The record loop: every record of the reader into the writer.
class TFileToTable : public TIterativeConverter {
public:
  TFileToTable(TBlockReader& reader, TDataWriter& writer) : FReader(reader), FWriter(writer) {}
  int64_t Errors = 0;

protected:
  void StartConvert() override {
    TIterativeConverter::StartConvert();
    FWriter.BeforeWork();
  }
  void CalcTotalRows() override { Status().TotalRows = -1; }
  bool HasNext() override { return FHasNext = FReader.Next(); }
  void Next() override {}
  void ConvertOneRecord() override {
    FWriter.NewRow();
    for (int i = 0; i < FReader.Count(); ++i) FWriter.SetValue(i, FReader.Value(i));
    try {
      FWriter.Write();
    } catch (const ERowsRejected& e) {
      Errors += FWriter.IsBatchWriter() ? e.GetErrorRowCount() : 1 + e.GetErrorRowCount();
    } catch (const std::exception& e) {
      Errors += FWriter.IsBatchWriter() ? 0 : 1;
    }
  }
  void AfterLoop() override {
    if (FWriter.IsBatchWriter()) FWriter.FlushBatch();
  }
  void EndConvert() override {
    FWriter.AfterWork();
    TIterativeConverter::EndConvert();
  }

private:
  TBlockReader& FReader;
  TDataWriter& FWriter;
  bool FHasNext = false;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsString();
}

// Loads the file into table b with the given load type through the writer
// made by the factory, as a table destination does; returns the seconds.
double WriteFile(TUniConnection& c, const std::string& path, const std::string& loadType, int64_t& errors,
                 std::string& method) {
  TTableStruct ts;
  ts.SetDBType("MySQL");
  ts.TableName = "b";
  ts.LoadType = loadType;
  ts.UpdateKey = "id";
  {
    TUniQuery q(&c);
    q.SetSQL("select * from b where 1=0");
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i) {
      ts.FieldNames.Add(q.Fields(i).FieldName());
      ts.FieldTypes[q.Fields(i).FieldName()] = q.Fields(i).DataType();
    }
  }
  // The format the detector gives the file's date column.
  ts.DateFormats.SetValue("c5", ts.DateFormatParser().TranslateFormat("yyyy-mm-dd hh24:mi:ss"));
  TDBConvertObjectFactory f;
  f.SetConnection(&c);
  std::unique_ptr<TDataWriter> w = f.CreateWriter();
  auto* dbw = dynamic_cast<TUniDBWriter*>(w.get());
  dbw->SetTableStruct(&ts);
  TBlockReader reader(path);
  TFileToTable loop(reader, *w);
  auto t0 = std::chrono::steady_clock::now();
  loop.Execute();
  const double s = Seconds(t0);
  errors = loop.Errors;
  method = dbw->WriteMethod() ? WriteMethodText(*dbw->WriteMethod()) : std::string();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (Env("TABULON_TEST_DB_PORT", "").empty()) {
    std::fprintf(stderr, "set TABULON_TEST_DB_HOST/PORT/USER/PASSWORD\n");
    return 2;
  }
  const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int64_t upsertRows = argc > 2 ? std::atoll(argv[2]) : rows / 20;
  const std::string host = Env("TABULON_TEST_DB_HOST", "127.0.0.1");
  const std::string port = Env("TABULON_TEST_DB_PORT", "3306");
  const std::string user = Env("TABULON_TEST_DB_USER", "root");
  const std::string password = Env("TABULON_TEST_DB_PASSWORD", "");
  AppHooks().DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
  RegisterDatabaseWriters();

  char dir[] = "/tmp/tabulon-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string file = std::string(dir) + "/rows.txt";
  const std::string upsertFile = std::string(dir) + "/upsert.txt";
  Generate(file, rows);
  Generate(upsertFile, upsertRows);

  TUniConnection c;
  c.SetProviderName("MySQL");
  c.SetServer(host);
  c.SetPort(std::atoi(port.c_str()));
  c.SetUsername(user);
  c.SetPassword(password);
  c.Connect();
  c.ExecSQL("create database if not exists tabulon_bench_writer");
  c.SetDatabase("tabulon_bench_writer");
  c.ExecSQL("drop table if exists b");
  c.ExecSQL(kCreate);

  // The server's own bulk path, through the mariadb client.
  const std::string load = "mariadb --no-defaults --local-infile=1 --protocol=tcp -h" + host + " -P" + port + " -u" +
                           user + (password.empty() ? "" : " -p'" + password + "'") +
                           " tabulon_bench_writer -e \"LOAD DATA LOCAL INFILE '" + file +
                           "' INTO TABLE b CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' LINES TERMINATED BY "
                           "'\\n'\"";
  auto loadData = [&] {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(load.c_str()) != 0) throw Exception("LOAD DATA LOCAL failed");
    return Seconds(t0);
  };
  // Two rounds, each on the truncated table; the better time of each way
  // counts (the machine may be shared).
  double loadSec = 1e30, appendSec = 1e30, seededSec = 1e30;
  std::string loaded, appended, same, method;
  int64_t errors = 0;
  for (int round = 0; round < 2; ++round) {
    c.ExecSQL("truncate table b");
    loadSec = std::min(loadSec, loadData());
    loaded = Scalar(c, "select count(*) from b");

    c.ExecSQL("truncate table b");
    appendSec = std::min(appendSec, WriteFile(c, file, "Append", errors, method));
    appended = Scalar(c, "select count(*) from b");
    same = Scalar(c, "select count(*) from b where c5 = '2024-02-29 13:45:07' and c6 = id * 7919");

    // LOAD DATA into a table that is not empty when it starts, as every
    // batch after the first one finds it.
    c.ExecSQL("truncate table b");
    c.ExecSQL("insert into b (id) values (-1)");
    seededSec = std::min(seededSec, loadData());
  }

  c.ExecSQL("truncate table b");
  int64_t upsertErrors = 0;
  std::string upsertMethod;
  const double upsertSec = WriteFile(c, upsertFile, "Upsert", upsertErrors, upsertMethod);
  const std::string upserted = Scalar(c, "select count(*) from b");

  c.ExecSQL("drop database tabulon_bench_writer");
  std::remove(file.c_str());
  std::remove(upsertFile.c_str());
  rmdir(dir);

  std::printf("rows: %lld x %d columns, one InnoDB table\n", static_cast<long long>(rows), kColumns);
  std::printf("LOAD DATA LOCAL INFILE (mariadb client):  %10.0f rows/s  1.00  (%s rows)\n", rows / loadSec,
              loaded.c_str());
  std::printf("LOAD DATA LOCAL INFILE, table not empty:   %10.0f rows/s  %.2f\n", rows / seededSec,
              loadSec / seededSec);
  std::printf("Append, reader -> loop -> writer (%s): %10.0f rows/s  %.2f  (%s rows, %s checked, %lld errors)\n",
              method.c_str(), rows / appendSec, loadSec / appendSec, appended.c_str(), same.c_str(),
              static_cast<long long>(errors));
  std::printf("Upsert, row by row (%s):              %10.0f rows/s  %.2f  (%s rows, %lld errors)\n",
              upsertMethod.c_str(), upsertRows / upsertSec, loadSec * upsertRows / rows / upsertSec,
              upserted.c_str(), static_cast<long long>(upsertErrors));
  return 0;
}
