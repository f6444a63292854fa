// Rows per second of one session loaded through the wizard's run page
// (offscreen, the window shown, the interface's message pump installed) and
// by the program from the command line, in one run, into the same table on
// a MariaDB server; and their ratio.
//   BenchRunPage [rows]        (default 1000000)
// The server: TABULON_TEST_DB_HOST, _PORT, _USER, _PASSWORD (as the tests).
// Each way runs three times, in rotating order, into the emptied table; the
// best run of each counts. The engine alone in the same process is shown too.
#include <QApplication>
#include <QComboBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "UAppHooks.h"
#include "UConvertSession.h"
#include "UConvertSessionExecutor.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UDBConvertApp.h"
#include "UDBConvertObjectFactory.h"
#include "UDBImportSettings.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDBReadSettings.h"
#include "UDebugHelper.h"
#include "UFileNameEdit.h"
#include "ULog.h"
#include "UMysqlWriter.h"
#include "UOpenTxtDlg.h"
#include "UOutputDlg.h"
#include "USetTableDlg.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UTabulon.h"
#include "UTextFileModels.h"
#include "UUniConnection.h"
#include "UWizardHost.h"
#include "UWizardPages.h"

namespace {

std::string Env(const char* name, const char* def = nullptr) {
  const char* v = std::getenv(name);
  if (v) return v;
  if (def) return def;
  std::fprintf(stderr, "%s is not set\n", name);
  std::exit(2);
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char dir[] = "/tmp/bench-runpage-XXXXXX";
  if (!::mkdtemp(dir)) return 1;
  const std::string folder = dir;
  setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
  const std::string host = Env("TABULON_TEST_DB_HOST"), port = Env("TABULON_TEST_DB_PORT"),
                    user = Env("TABULON_TEST_DB_USER"), password = Env("TABULON_TEST_DB_PASSWORD", "");
  const std::string schema = "bench_runpage_" + std::to_string(::getpid());

  // The file.
  const std::string csv = folder + "/items.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << "id,name,amount,day\r\n";
    for (int64_t i = 1; i <= rows; ++i)
      out << i << ",name " << i << "," << (i % 100000) << ".25,2024-0" << (1 + i % 9) << "-1" << (i % 10) << "\r\n";
  }

  // The program-wide objects as the program makes them.
  TLog::Init();
  TDebugHelper::Init();
  AppHooks().DateFormatParserFactory = &TDBConvertObjectFactory::CreateDateFormatParser;
  TDBImportSettings::Load();
  TDBReadSettings::Load();
  RegisterTextFileModels();
  RegisterDatabaseWriters();
  QApplication app(argc, argv);
  RegisterWizardPages();
  AppHooks().ProcessMessages = [] { QApplication::processEvents(); };

  const auto product = TTabulon::Create();
  TDBObjectFactory* side = product->DestDBObjectFactory();
  {
    TStringList params{"server=" + host, "port=" + port, "username=" + user, "password=" + password};
    side->GetLogon()->LogonFromCmdLine(params);
    TUniConnection& c = *side->GetConnection();
    c.ExecSQL("create database `" + schema + "`");
    c.ExecSQL("use `" + schema + "`");
    c.ExecSQL("create table items (id int, name varchar(40), amount decimal(12,2), day date)");
    c.Disconnect();
    params.Add("database=" + schema);
    side->GetLogon()->LogonFromCmdLine(params);
  }
  auto empty = [&] { side->GetConnection()->ExecSQL("truncate table items"); };

  // The session through the wizard's pages.
  std::unique_ptr<TConvertWizard> wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  TOpenTxtDlg* open = nullptr;
  TSetTableDlg* target = nullptr;
  TOutputDlg* run = nullptr;
  for (const auto& page : wizard->Pages()) {
    if (!open) open = dynamic_cast<TOpenTxtDlg*>(page.get());
    if (!target) target = dynamic_cast<TSetTableDlg*>(page.get());
    if (!run) run = dynamic_cast<TOutputDlg*>(page.get());
  }
  open->LoadFromSession();
  open->edtDataFile->SetFileName(QString::fromStdString(csv));
  open->SaveToSession();
  target->LoadFromSession();
  if (target->cbbDestTable->currentText() != "items" || !target->CheckInput()) {
    std::fprintf(stderr, "the target page did not take the table\n");
    return 1;
  }
  target->SaveToSession();
  wizard->Page(2)->LoadFromSession();
  wizard->Page(2)->SaveToSession();
  const std::string session = folder + "/items.ldr";
  wizard->Session().SaveToFile(session);
  wizard->Host().SetCurrent(run);
  wizard->Host().resize(760, 540);
  wizard->Host().show();
  QApplication::processEvents();

  const std::string program = TABULON_PROGRAM;
  const std::string cmd = "env -u DISPLAY '" + program + "' 'session=" + session + "' 'logfile=" + folder +
                          "/cmdline.log' 'server=" + host + "' 'port=" + port + "' 'username=" + user +
                          "' 'password=" + password + "' 'database=" + schema + "' > /dev/null 2>&1";
  // Each way runs once per round; the order rotates, so that no way always
  // follows the same one (the server still works off the previous load for
  // a while). The best round of each way counts.
  enum { CommandLine, RunPage, EngineAlone, Ways };
  const char* names[Ways] = {"command line", "run page", "engine alone"};
  double best[Ways] = {0, 0, 0};
  auto runOnce = [&](int way) -> bool {
    empty();
    const auto t0 = std::chrono::steady_clock::now();
    if (way == CommandLine) {
      if (std::system(cmd.c_str()) != 0) return false;
    } else if (way == RunPage) {
      run->RunConvert();
      if (!run->Executor().AllSucceeded() || run->Executor().TotalRecords() != rows) return false;
    } else {
      // The same session in this process by the run engine alone (no page,
      // no outputer): what the page itself costs shows beside it.
      TConvertSessionExecutor bare;
      bare.SetSession(&wizard->Session());
      if (!bare.Execute() || bare.TotalRecords() != rows) return false;
    }
    const double rate = static_cast<double>(rows) / Seconds(t0);
    std::printf("  %-13s %.0f rows/s\n", names[way], rate);
    best[way] = std::max(best[way], rate);
    return true;
  };
  for (int round = 0; round < 3; ++round) {
    std::printf("round %d\n", round + 1);
    for (int i = 0; i < Ways; ++i) {
      const int way = (round + i) % Ways;
      if (!runOnce(way)) {
        std::fprintf(stderr, "the %s run did not load every row (log: %s/cmdline.log)\n", names[way],
                     folder.c_str());
        return 1;
      }
    }
  }
  std::printf("%lld rows: command line %.0f rows/s, run page %.0f rows/s, ratio %.3f (engine alone in this "
              "process %.0f rows/s)\n",
              static_cast<long long>(rows), best[CommandLine], best[RunPage], best[RunPage] / best[CommandLine],
              best[EngineAlone]);

  wizard.reset();
  side->GetConnection()->ExecSQL("drop database `" + schema + "`");
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
