// Opening the open-file page on a large and on a small CSV: the time until
// the raw view, the guessed settings and the record preview are filled, and
// the peak resident memory that takes above the program's baseline. The
// page reads only the head of a file, so both should be alike.
//
//   BenchOpenTxtDlg [large size in MB, default 1024]
//
// Generates a 1 MB and a large CSV (8 columns) in a temporary folder under
// /tmp, opens each on a fresh page (the page made, loaded from a session
// that names the file, shown, its events processed) five times, and prints
// the best time, the peak memory above the baseline, and the ratios. The
// files are deleted at the end. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "UConvertSession.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UDataConvertModel.h"
#include "ULog.h"
#include "UOpenTxtDlg.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UTableDestOptions.h"
#include "UTabulixSessionObjectFactory.h"
#include "UTextFileModels.h"
#include "UTxtSourceOptions.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) { return std::chrono::duration<double>(TClock::now() - since).count(); }

int64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, keyLength, key) == 0) return std::atoll(line.c_str() + keyLength + 1);
  return -1;
}

void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Rows of 8 columns until the file holds at least bytes.
void WriteCsv(const std::string& path, int64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "id,customer_name,city,born,balance,order_count,note,updated\r\n";
  std::string row;
  int64_t written = 0;
  for (int64_t i = 1; written < bytes; ++i) {
    row = std::to_string(i) + ",Customer " + std::to_string(i % 9973) + ",\"City, " + std::to_string(i % 313) +
          "\",1984-03-" + std::to_string(10 + i % 18) + "," + std::to_string(i % 100000) + ".25," +
          std::to_string(i % 50) + ",some words of a note," + "2026-03-05 09:14:02\r\n";
    out << row;
    written += static_cast<int64_t>(row.size());
  }
}

struct TResult {
  double Seconds = 1e9;
  int64_t PeakKb = 0;
  int Rows = 0;
};

// Opens the page on the file runs times; the best time and the highest peak.
TResult OpenPage(TConvertSessionObjectFactory& factory, const std::string& file, int runs) {
  TResult result;
  for (int run = 0; run < runs; ++run) {
    TConvertSession session(factory, std::make_unique<TConvertTypeOptions>("TxtToTable"));
    dynamic_cast<TTxtSourceOptions&>(session.SourceSet().CurrentSource()).SetSourceFile(file);
    QApplication::processEvents();
    const int64_t baseline = StatusKb("VmRSS:");
    ResetPeakRss();
    const auto start = TClock::now();
    {
      TOpenTxtDlg page;
      page.Session = &session;
      page.Started = true;
      page.LoadFromSession();
      page.show();
      QApplication::processEvents();
      result.Seconds = std::min(result.Seconds, Seconds(start));
      result.Rows = page.grdSheet->RowCount() - 1;
    }
    result.PeakKb = std::max(result.PeakKb, StatusKb("VmHWM:") - baseline);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
  if (megabytes <= 1) megabytes = 1024;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char dirTemplate[] = "/tmp/tabulon-bench-XXXXXX";
  if (!::mkdtemp(dirTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirTemplate;
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  const std::string small = dir + "/small.csv", large = dir + "/large.csv";
  std::printf("writing %s (1 MB) and %s (%lld MB)...\n", small.c_str(), large.c_str(),
              static_cast<long long>(megabytes));
  WriteCsv(small, 1 << 20);
  WriteCsv(large, megabytes << 20);

  TLog::Init();
  int status = 0;
  {
    QApplication app(argc, argv);
    RegisterTextFileModels();
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(
        TDestOptionsKind::Table, [] { return NewModel<TTableDestOptions>(nullptr, nullptr); });
    auto factory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
    SetSessionObjectFactory(factory.get());

    OpenPage(*factory, small, 1);  // warm-up: fonts, styles, first allocations
    const TResult s = OpenPage(*factory, small, 5);
    const TResult l = OpenPage(*factory, large, 5);
    std::printf("%-8s %10s %12s %6s\n", "file", "time ms", "peak MB", "rows");
    std::printf("%-8s %10.1f %12.1f %6d\n", "1 MB", s.Seconds * 1000, s.PeakKb / 1024.0, s.Rows);
    std::printf("%-8s %10.1f %12.1f %6d\n", "large", l.Seconds * 1000, l.PeakKb / 1024.0, l.Rows);
    std::printf("large / 1 MB: time %.2fx, peak memory %.2fx\n", l.Seconds / s.Seconds,
                s.PeakKb > 0 ? static_cast<double>(l.PeakKb) / static_cast<double>(s.PeakKb) : 0.0);
    if (s.Rows != l.Rows) status = 1;
    SetSessionObjectFactory(nullptr);
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
  }
  TLog::Done();
  ::unlink(small.c_str());
  ::unlink(large.c_str());
  ::rmdir(dir.c_str());
  return status;
}
