// The program itself (a saved session run from the command line: text
// reader, record loop, MySQL writer), with the writer's write method set to
// the one named by TABULON_BENCH_WRITE_METHOD ("loader", "batch_operate",
// "values_array", "simple_upsert", "one_by_one") instead of the one it
// would choose. Run by bench/import_vs_load_data.sh beside the mariadb
// client's LOAD DATA LOCAL INFILE:
//   TABULON_BENCH_WRITE_METHOD=loader BenchWriteMethod session=... logfile=...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "UApp.h"
#include "UAppSlots.h"
#include "UDBConvertObjectFactory.h"
#include "UMysqlWriter.h"
#include "UProgramObjects.h"
#include "UTabulon.h"

int main(int argc, char** argv) {
  const char* method = std::getenv("TABULON_BENCH_WRITE_METHOD");
  if (!method || !*method || argc < 2) {
    std::fprintf(stderr, "usage: TABULON_BENCH_WRITE_METHOD=<method> %s session=<file> logfile=<file> ...\n", argv[0]);
    return 2;
  }
  TProgramObjects programObjects;
  const std::optional<TWriteMethod> forced = WriteMethodOf(method);
  if (!forced) {
    std::fprintf(stderr, "%s: no write method is named \"%s\"\n", argv[0], method);
    return 2;
  }
  AppSlots().DBWriterMaker = [forced](TUniConnection* connection) -> std::unique_ptr<TDataWriter> {
    auto w = std::make_unique<TMysqlWriter>();
    w->SetConnection(connection);
    w->SetWriteMethod(forced);
    return w;
  };
  TApp::SetParams(std::vector<std::string>(argv + 1, argv + argc));
  int status = 1;
  try {
    TTabulon::Create()->Start();
    status = TApp::ExitStatus();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return status;
}
