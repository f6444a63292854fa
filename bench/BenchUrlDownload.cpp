// Download speed of TFileDownloader beside `curl -o` of the same URL.
//
// Starts the local HTTP server of the tests (tests/support/http_test_server.py)
// on 127.0.0.1, which generates a body of 500 MB (the size in MB may be given
// as the first argument, the number of rounds as the second), then measures
// in each round, into a temporary folder under /tmp:
//   (a) `curl -s -o <file> <url>`;
//   (b) TFileDownloader::Download of the same URL (HEAD, then GET through the
//       part file), with a progress monitor that counts its events.
// Prints MB/s of both per round and the best of each, their ratio, and the
// program's peak resident memory before and after the downloads (flat
// memory: the body is never held in memory).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "UFileDownloader.h"
#include "UProgressMonitor.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) { return std::chrono::duration<double>(TClock::now() - since).count(); }

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class TCountingMonitor : public TProgressMonitor {
public:
  void SetMax(int64_t) override {}
  void SetPosition(int64_t) override { ++Events; }
  void SetFinalPosition(int64_t) override {}
  void Reset() override { Events = 0; }
  void ShowNotice(const std::string&) override {}
  void ShowText(const std::string& text) override { Text = text; }
  int64_t Events = 0;
  std::string Text;
};

// The test server as a child process; the port comes from its first line.
class TServer {
public:
  TServer() {
    const std::string script = std::string(TABULON_SOURCE_DIR) + "/tests/support/http_test_server.py";
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    FPid = fork();
    if (FPid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execlp("python3", "python3", script.c_str(), "/nonexistent", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    Port = std::atoi(line.c_str());
    if (Port <= 0) throw std::runtime_error("the HTTP server did not start: " + script);
  }
  ~TServer() {
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  int Port = 0;

private:
  pid_t FPid = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int64_t bytes = megabytes * 1000 * 1000;
  setenv("no_proxy", "127.0.0.1", 1);

  TServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port) + "/gen/" + std::to_string(bytes);
  char tmpl[] = "/tmp/tabulon-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string curlFile = dir + "/curl.csv", ownFile = dir + "/own.csv";

  std::printf("download of %lld MB from %s, %d rounds\n", static_cast<long long>(megabytes), url.c_str(), rounds);
  const long rssBefore = PeakRssKb();
  double bestCurl = 0, bestOwn = 0;
  int64_t events = 0;
  for (int round = 1; round <= rounds; ++round) {
    auto start = TClock::now();
    const std::string cmd = "curl -s -o '" + curlFile + "' '" + url + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    const double curlSeconds = Seconds(start);
    if (static_cast<int64_t>(std::filesystem::file_size(curlFile)) != bytes) return 1;
    std::filesystem::remove(curlFile);

    TFileDownloader downloader;
    TCountingMonitor monitor;
    downloader.SetProgressMonitor(&monitor);
    start = TClock::now();
    downloader.Download(url, ownFile);
    const double ownSeconds = Seconds(start);
    if (static_cast<int64_t>(std::filesystem::file_size(ownFile)) != bytes || monitor.Text != "Download Complete.") {
      std::fprintf(stderr, "the download is incomplete\n");
      return 1;
    }
    std::filesystem::remove(ownFile);
    events = monitor.Events;

    const double curlRate = megabytes / curlSeconds, ownRate = megabytes / ownSeconds;
    bestCurl = std::max(bestCurl, curlRate);
    bestOwn = std::max(bestOwn, ownRate);
    std::printf("round %d: curl -o %8.1f MB/s   TFileDownloader %8.1f MB/s   ratio %.2f\n", round, curlRate, ownRate,
                ownRate / curlRate);
  }
  std::filesystem::remove_all(dir);
  std::printf("best:    curl -o %8.1f MB/s   TFileDownloader %8.1f MB/s   ratio %.2f\n", bestCurl, bestOwn,
              bestOwn / bestCurl);
  std::printf("progress events per download: %lld\n", static_cast<long long>(events));
  std::printf("peak resident memory: %ld KB before the downloads, %ld KB after (+%ld KB)\n", rssBefore, PeakRssKb(),
              PeakRssKb() - rssBefore);
  return 0;
}
