// Downloading a URL into a file, the stream adapter's progress, the HTTP
// helpers and a session's URL source, against a local server started here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppHooks.h"
#include "UFileDownloader.h"
#include "UFileSourceOptions.h"
#include "UFileStream.h"
#include "UHttpClient.h"
#include "UHttpUtils.h"
#include "UIniFile.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UMemoryLogAppender.h"
#include "UPaths.h"
#include "UProgressMonitor.h"
#include "UStreamAdapter.h"
#include "UTextUtils.h"
#include "USysUtils.h"
#include "UTxtSourceOptions.h"

namespace {

// The part files lying in folder.
std::vector<std::string> PartFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().ends_with(".part")) names.push_back(entry.path().filename().string());
  return names;
}

// Remembers what a download shows.
class TRecordingMonitor : public TProgressMonitor {
public:
  void SetMax(int64_t n) override { Max = n; }
  void SetPosition(int64_t n) override { Positions.push_back(n); }
  void SetFinalPosition(int64_t n) override { Final = n; }
  void Reset() override { *this = TRecordingMonitor(); }
  void ShowNotice(const std::string&) override {}
  void ShowText(const std::string& text) override { Text = text; }

  int64_t Max = 0;
  int64_t Final = -2;
  std::vector<int64_t> Positions;
  std::string Text;
};

std::string Body(int bytes) {
  std::string text = "id,name\r\n";
  for (int i = 1; static_cast<int>(text.size()) < bytes; ++i) text += std::to_string(i) + ",row " + std::to_string(i) + "\r\n";
  text.resize(static_cast<size_t>(bytes));
  return text;
}

// Points the per-user folder at a folder of the test for the object's life.
class TUserFolder {
public:
  TUserFolder() {
    const char* old = std::getenv("XDG_DATA_HOME");
    FHad = old != nullptr;
    if (old) FOld = old;
    ::setenv("XDG_DATA_HOME", FDir.Path().c_str(), 1);
  }
  ~TUserFolder() {
    if (FHad) ::setenv("XDG_DATA_HOME", FOld.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

private:
  TTempDir FDir;
  std::string FOld;
  bool FHad = false;
};

class FileDownload : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    FRoot = new TTempDir;
    WriteWholeFile(FRoot->File("data.csv"), Body(2048));
    WriteWholeFile(FRoot->File("slow.csv"), Body(200000));
    WriteWholeFile(FRoot->File("overlap.csv"), Body(2500));
    FServer = new TTestHttpServer(FRoot->Path());
  }
  static void TearDownTestSuite() {
    delete FServer;
    delete FRoot;
  }
  void SetUp() override { FDownloader.SetProgressMonitor(&FMonitor); }

  static std::string Url(const std::string& path) { return FServer->Url(path); }
  // No part file is left in the download folder.
  void ExpectNoPartFile() const { EXPECT_EQ(PartFiles(FDir.Path()), std::vector<std::string>{}); }

  static TTempDir* FRoot;
  static TTestHttpServer* FServer;
  TTempDir FDir;
  std::string FTarget = FDir.File("orders.csv");
  TScopedAppHooks FHooks;
  TRecordingMonitor FMonitor;
  TFileDownloader FDownloader;
};
TTempDir* FileDownload::FRoot = nullptr;
TTestHttpServer* FileDownload::FServer = nullptr;

}  // namespace

// Every way the server may serve the file ends with the whole file.
TEST_F(FileDownload, EveryKindOfServerGivesTheWholeFile) {
  struct Case {
    const char* Path;
    int64_t Length;  // what HEAD announced
  } cases[] = {
      {"/file/data.csv", 2048},               // with a length
      {"/nolength/data.csv", 0},              // without one
      {"/nohead/data.csv", 0},                // HEAD refused with 405
      {"/headstatus/501/data.csv", 0},        // HEAD not implemented
      {"/redirect/2/file/data.csv", 2048},    // moved, twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    WriteWholeFile(FTarget, "an older copy, longer than nothing at all");
    FDownloader.Download(Url(c.Path), FTarget);
    EXPECT_EQ(ReadWholeFile(FTarget), Body(2048));
    EXPECT_EQ(FDownloader.ContentLength(), c.Length);
    EXPECT_EQ(FMonitor.Text, "Download Complete.");
    ExpectNoPartFile();
  }
}

TEST_F(FileDownload, AKnownLengthShowsPercentUpToAHundred) {
  FDownloader.Download(Url("/file/data.csv"), FTarget);
  EXPECT_EQ(FMonitor.Max, 100);
  ASSERT_FALSE(FMonitor.Positions.empty());
  EXPECT_EQ(FMonitor.Positions.back(), 100);
  EXPECT_EQ(FMonitor.Final, 100);
}

TEST_F(FileDownload, AnUnknownLengthCountsBytes) {
  FDownloader.Download(Url("/file/data.csv"), FTarget);
  // The length of the earlier download does not carry over.
  FDownloader.Download(Url("/nolength/data.csv"), FTarget);
  EXPECT_EQ(FDownloader.ContentLength(), 0);
  EXPECT_EQ(FMonitor.Max, -1);
  ASSERT_FALSE(FMonitor.Positions.empty());
  EXPECT_EQ(FMonitor.Positions.back(), 2048);
  EXPECT_EQ(FMonitor.Final, 2048);
  EXPECT_EQ(ReadWholeFile(FTarget).size(), 2048u);
}

TEST_F(FileDownload, FailuresRaiseTheirCauseAndLeaveAnEarlierCopyAlone) {
  struct Case {
    const char* Path;
    const char* Cause;
  } cases[] = {
      {"/file/missing.csv", "404"},
      {"/status/500", "500"},
      {"/cut/data.csv", "bytes remaining"},
      {"/cutnolength/data.csv", "ended after 1024 of the 2048 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    DeleteFile(FTarget);
    const std::string error = ErrorOf([&] { FDownloader.Download(Url(c.Path), FTarget); });
    EXPECT_NE(error.find(c.Cause), std::string::npos) << error;
    EXPECT_FALSE(FileExists(FTarget));
    ExpectNoPartFile();

    WriteWholeFile(FTarget, "the good copy");
    EXPECT_NE(ErrorOf([&] { FDownloader.Download(Url(c.Path), FTarget); }), "(no exception)");
    EXPECT_EQ(ReadWholeFile(FTarget), "the good copy");
    ExpectNoPartFile();
  }
  const std::string refused = ErrorOf([&] {
    FDownloader.Download("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x.csv", FTarget);
  });
  EXPECT_NE(refused.find("connect"), std::string::npos) << refused;
}

TEST_F(FileDownload, StopEndsTheDownloadQuietlyAndKeepsTheEarlierCopy) {
  WriteWholeFile(FTarget, "the good copy");
  int pumps = 0;
  FHooks->ProcessMessages = [&] {
    ++pumps;
    FDownloader.Stop();  // the user presses Stop while the page repaints
  };
  const int64_t start = GetTickCount64();
  EXPECT_NO_THROW(FDownloader.Download(Url("/slow/slow.csv"), FTarget));  // 200 s if it ran to its end
  const int64_t elapsed = GetTickCount64() - start;
  EXPECT_EQ(FMonitor.Text, "Download Stopped.");
  EXPECT_TRUE(FDownloader.Stopped());
  EXPECT_EQ(pumps, 1);
  EXPECT_GE(elapsed, 1000);
  EXPECT_LT(elapsed, 10000);
  EXPECT_EQ(ReadWholeFile(FTarget), "the good copy");
  ExpectNoPartFile();
}

TEST_F(FileDownload, MessagesArePumpedAtMostOncePerSecond) {
  std::vector<int64_t> ticks;
  FHooks->ProcessMessages = [&] {
    ticks.push_back(GetTickCount64());
    if (ticks.size() == 3) FDownloader.Stop();
  };
  const int64_t start = GetTickCount64();
  FDownloader.Download(Url("/slow/slow.csv"), FTarget);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_GT(ticks[0] - start, 1000);
  EXPECT_GT(ticks[1] - ticks[0], 1000);
  EXPECT_GT(ticks[2] - ticks[1], 1000);
  // Many more progress events than pumps reached the monitor.
  EXPECT_GT(FMonitor.Positions.size(), 5 * ticks.size());
}

// A link planted where a part file might be is never opened: the victim it
// points to keeps its bytes, on success and on failure, and the data file is
// replaced by a rename (a link there is replaced, not written through).
TEST_F(FileDownload, PlantedLinksAreNeverWrittenThrough) {
  const std::string victim = FDir.File("victim.txt");
  WriteWholeFile(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), (FTarget + ".part").c_str()), 0);
  EXPECT_NE(ErrorOf([&] { FDownloader.Download(Url("/file/missing.csv"), FTarget); }), "(no exception)");
  EXPECT_EQ(ReadWholeFile(victim), "precious");
  FDownloader.Download(Url("/file/data.csv"), FTarget);
  EXPECT_EQ(ReadWholeFile(FTarget), Body(2048));
  EXPECT_EQ(ReadWholeFile(victim), "precious");

  ASSERT_EQ(::unlink(FTarget.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), FTarget.c_str()), 0);
  FDownloader.Download(Url("/file/data.csv"), FTarget);
  struct stat st {};
  ASSERT_EQ(::lstat(FTarget.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadWholeFile(FTarget), Body(2048));
  EXPECT_EQ(ReadWholeFile(victim), "precious");
  // The planted link is the only ".part" name left; no part file of ours.
  EXPECT_EQ(PartFiles(FDir.Path()), std::vector<std::string>{"orders.csv.part"});
}

// Two downloads of one file at the same time (a scheduled run starting while
// the last one still downloads) each write a part file of their own; both
// complete, and the file is whole.
TEST_F(FileDownload, OverlappingDownloadsOfOneFileBothComplete) {
  std::string errors[2];
  auto download = [&](int k) {
    errors[k] = ErrorOf([&] {
      TFileDownloader downloader;
      downloader.Download(Url("/slow/overlap.csv"), FTarget);
    });
  };
  std::thread first(download, 0);
  // The second starts while the first is writing.
  const bool writing = Eventually([&] { return !PartFiles(FDir.Path()).empty(); });
  std::thread second(download, 1);
  first.join();
  second.join();
  ASSERT_TRUE(writing);
  EXPECT_EQ(errors[0], "(no exception)");
  EXPECT_EQ(errors[1], "(no exception)");
  EXPECT_EQ(ReadWholeFile(FTarget), Body(2500));
  ExpectNoPartFile();
}

// A compressed answer is stored decoded; one in an encoding that cannot be
// decoded fails, naming it, and keeps the earlier copy.
TEST_F(FileDownload, CompressedAnswersAreStoredDecoded) {
  EXPECT_NE(HttpGetText(Url("/echo")).find("Accept-Encoding: "), std::string::npos);
  WriteWholeFile(FTarget, "the good copy");
  FDownloader.Download(Url("/gzip/data.csv"), FTarget);
  EXPECT_EQ(ReadWholeFile(FTarget), Body(2048));
  EXPECT_EQ(FMonitor.Text, "Download Complete.");

  WriteWholeFile(FTarget, "the good copy");
  const std::string error = ErrorOf([&] { FDownloader.Download(Url("/encoding/x-squeezed/data.csv"), FTarget); });
  EXPECT_NE(error.find("\"x-squeezed\""), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(FTarget), "the good copy");
  ExpectNoPartFile();
}

// A body that never ends fails at the download's time limit, leaving the
// earlier copy; the limit comes from conf.ini.
TEST_F(FileDownload, AnEndlessBodyEndsAtTheTimeLimit) {
  WriteWholeFile(FTarget, "the good copy");
  FDownloader.TimeLimitSec = 2;
  const auto start = std::chrono::steady_clock::now();
  const std::string error = ErrorOf([&] { FDownloader.Download(Url("/endless"), FTarget); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_NE(error.find("time limit of 2 seconds (\"DownloadTimeLimit\" in conf.ini)"), std::string::npos) << error;
  EXPECT_GE(elapsed, std::chrono::seconds(2));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_EQ(ReadWholeFile(FTarget), "the good copy");
  ExpectNoPartFile();

  TUserFolder folder;
  const struct {
    const char* Text;
    int64_t Seconds;
  } cases[] = {{nullptr, 21600}, {"", 21600}, {"0", 0}, {" 45 ", 45}, {"-3", 21600}, {"soon", 21600}};
  for (const auto& c : cases) {
    if (c.Text) WriteAppConfig(AppConfigKeys::DownloadTimeLimit, c.Text);
    EXPECT_EQ(TFileDownloader().TimeLimitSec, c.Seconds) << (c.Text ? c.Text : "(missing)");
  }
}

TEST(StreamAdapter, ReservesTheExpectedSizeAndReportsPercent) {
  TTempDir dir;
  std::vector<int> events;
  TStreamAdapter adapter(std::make_unique<TFileStream>(dir.File("f"), TFileStream::fmCreate), 2048);
  adapter.OnProgress = [&](TStreamAdapter&, int percent) { events.push_back(percent); };
  EXPECT_EQ(std::filesystem::file_size(dir.File("f")), 2048u);
  const std::string half(1024, 'x');
  adapter.Write(half.data(), 1024);
  adapter.Write(half.data(), 512);
  adapter.Write(half.data(), 512);
  EXPECT_EQ(events, (std::vector<int>{50, 75, 100}));
  EXPECT_EQ(adapter.Percent(), 100);
}

TEST(StreamAdapter, WithoutAnExpectedSizeEveryWriteIsAHundred) {
  TTempDir dir;
  std::vector<int> events;
  TStreamAdapter adapter(std::make_unique<TFileStream>(dir.File("f"), TFileStream::fmCreate), 0);
  adapter.OnProgress = [&](TStreamAdapter&, int percent) { events.push_back(percent); };
  adapter.Write("abc", 3);
  adapter.Write("def", 3);
  EXPECT_EQ(events, (std::vector<int>{100, 100}));
}

TEST(HttpUtils, UrlFileNames) {
  EXPECT_EQ(GetUrlFileName("http://h/data/file.csv"), "file.csv");
  EXPECT_EQ(GetUrlFileName("http://h/get?id=1"), "get?id=1");
  EXPECT_EQ(GetUrlFileName("no-slash"), "no-slash");
  EXPECT_EQ(GetUrlFileName("http://h/dir/"), "");
  // Only the path names a file: never the user part or the host.
  EXPECT_EQ(GetUrlFileName("http://u:secret@h:81"), "");
  EXPECT_EQ(GetUrlFileName("http://u:secret@h:81#x/y"), "");
  EXPECT_EQ(GetUrlFileName("http://u:se/cret@h/d/f.csv?q=1"), "f.csv?q=1");
  EXPECT_EQ(GetUrlFileName("http://u:4242/secret@h"), "");
}

// Downloads without a file of their own go to a folder of their own, so no
// name from a URL can replace a file the program keeps in the per-user folder.
TEST(HttpUtils, ProposedFilesStayInTheDownloadFolder) {
  TUserFolder folder;
  const std::string dir = GetAppDataDir() + "downloads/";
  struct Case {
    const char* Url;
    const char* Type;
    const char* Name;
  } cases[] = {
      {"http://h/data/orders.csv?x=1", "Txt", "orders.txt"},
      {"http://h/book.xlsx", "Excel", "book.xls"},
      {"http://h/", "Txt", "a.txt"},
      {"http://h/..", "Txt", "a.txt"},
      {"http://h/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "Txt", "_..txt"},
      {"http://h/..%2F..%2F.bashrc", "Txt", "_.._.txt"},
      {"http://h/a%00b%0Ac%5Cd.csv", "Txt", "a_b_c_d.txt"},
      {"http://h/x\\..\\y:z*.csv", "Txt", "x_.._y_z_.txt"},
      {"http://h/M%C3%BCnchen%20Daten.csv", "Txt", "München Daten.txt"},
      {"http://h/bad%FF.csv", "Txt", "bad_.txt"},
      {"http://h/r.csv#frag", "Txt", "r.txt"},
      {"http://h/orders_bad.csv", "Txt", "orders_bad.txt"},
      {"http://h/conf.ini", "Txt", "conf.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Url);
    const std::string file = GetUrlSaveFileName(c.Url, c.Type);
    EXPECT_EQ(file, dir + c.Name);
    EXPECT_EQ(ExtractFilePath(file), dir);
  }
  EXPECT_LE(ExtractFileName(GetUrlSaveFileName("http://h/" + std::string(600, 'n') + ".csv", "Txt")).size(), 210u);
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FileDownload, HttpGetTextSendsTheBrowserIdentification) {
  const std::string echo = HttpGetText(Url("/echo"));
  EXPECT_NE(echo.find("User-Agent: Mozilla/5.0 (compatible; Tabulon)\n"), std::string::npos) << echo;
  EXPECT_EQ(HttpGetText(Url("/status/404")), "");
  EXPECT_EQ(HttpGetText(Url("/file/data.csv")), Body(2048));
}

// A session's URL source: downloaded when it is loaded without the
// interface, into the per-user folder when the session names no file.
TEST_F(FileDownload, AUrlSessionWithoutAFileDownloadsIntoThePerUserFolder) {
  TUserFolder folder;
  FHooks->DownloadSource = DownloadSourceFile;
  const std::string session = FDir.File("s.ldr");
  WriteWholeFile(session, "[Load]\r\nSourceUrl=" + Url("/file/data.csv?token=1") +
                              "\r\nSourceFile=\r\nSourceDelimiter=,\r\nSourceHeader=1\r\n");
  auto source = NewModel<TTxtSourceOptions>();
  source->LoadFromFile(session, "Load");
  EXPECT_EQ(source->GetSourceFile(), GetAppDataDir() + "downloads/data.txt");
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "downloads/data.txt"), Body(2048));
  EXPECT_EQ(source->ItemName, "data");
  source->PrepareConvert();
  EXPECT_EQ(source->ColumnNames.Text(), "id\r\nname\r\n");
}

TEST_F(FileDownload, AFailedUrlSessionNamesTheCause) {
  FHooks->DownloadSource = DownloadSourceFile;
  WriteWholeFile(FTarget, "the good copy");
  const std::string session = FDir.File("s.ldr");
  WriteWholeFile(session, "[Load]\r\nSourceUrl=" + Url("/file/missing.csv") + "\r\nSourceFile=" + FTarget + "\r\n");
  auto source = NewModel<TTxtSourceOptions>();
  const std::string error = ErrorOf([&] { source->LoadFromFile(session, "Load"); });
  EXPECT_EQ(error.rfind("Download exception: ", 0), 0u) << error;
  EXPECT_NE(error.find("404"), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(FTarget), "the good copy");
}

// A password in a session's URL, whatever its form, reaches no file name, no
// log line and no message. Forms the HTTP library cannot take fail with a
// line that says why, masked too.
TEST_F(FileDownload, APasswordNeverReachesANameALineOrAMessage) {
  TUserFolder folder;
  FHooks->DownloadSource = DownloadSourceFile;
  WriteWholeFile(FRoot->File("index.csv"), Body(100));
  const std::string hostPort = "127.0.0.1:" + std::to_string(FServer->Port());
  const struct {
    std::string Url;
    std::vector<std::string> Secret;  // pieces of the password
    bool Loads;
    std::string Shown;  // the URL in the log's "From" line
  } cases[] = {
      {"http://tabulon:opensesame@" + hostPort, {"opensesame"}, true, "http://tabulon:***@" + hostPort},
      {"http://tabulon:opensesame@" + hostPort + "#x", {"opensesame"}, true, "http://tabulon:***@" + hostPort + "#x"},
      {"http://tabulon:open%73esame@" + hostPort + "/auth/index.csv", {"open", "esame"}, true,
       "http://tabulon:***@" + hostPort + "/auth/index.csv"},
      {"HTTP://tabulon:opensesame@" + hostPort + "/auth/index.csv", {"opensesame"}, true,
       "HTTP://tabulon:***@" + hostPort + "/auth/index.csv"},
      {"http://tabulon:open@sesame@" + hostPort + "/auth/index.csv", {"open@", "sesame"}, false,
       "http://tabulon:***@" + hostPort + "/auth/index.csv"},
      {"http://tabulon:open#sesame@" + hostPort + "/auth/index.csv", {"open#", "sesame"}, false,
       "http://tabulon:***@" + hostPort + "/auth/index.csv"},
      {"http://tabulon:open?sesame@" + hostPort + "/auth/index.csv", {"open?", "sesame"}, false,
       "http://tabulon:***@" + hostPort + "/auth/index.csv"},
      {"http://tabulon:open/sesame@" + hostPort + "/auth/index.csv", {"open/", "sesame"}, false,
       "http://tabulon:***@" + hostPort + "/auth/index.csv"},
      {"http://tabulon:open#sesame@" + hostPort, {"open#", "sesame"}, false, "http://tabulon:***@" + hostPort},
  };
  TMemoryLogAppender log;
  log.SetInfoLevel();
  TLogger* logger = TLog::GetLogger("cmdline");
  logger->AddAppender(&log);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    log.Clear();
    EXPECT_EQ(MaskUrlPassword(c.Url), c.Shown);
    const std::string session = FDir.File("s.ldr");
    WriteWholeFile(session, "[Load]\r\nSourceUrl=" + c.Url + "\r\nSourceFile=\r\nSourceDelimiter=,\r\nSourceHeader=1\r\n");
    auto source = NewModel<TTxtSourceOptions>();
    const std::string error = ErrorOf([&] { source->LoadFromFile(session, "Load"); });
    EXPECT_EQ(error == "(no exception)", c.Loads) << error;
    const std::string file = source->GetSourceFile();
    EXPECT_EQ(file, GetAppDataDir() + (c.Url.ends_with("/auth/index.csv") ? "downloads/index.txt" : "downloads/a.txt"));
    if (c.Loads) {
      EXPECT_EQ(ReadWholeFile(file), Body(100));
    } else if (!c.Url.starts_with("http://tabulon:open@")) {
      EXPECT_NE(error.find("cannot be used"), std::string::npos) << error;
    }
    EXPECT_NE(log.GetText().find("\tFrom " + c.Shown + "\r\n"), std::string::npos) << log.GetText();
    for (const std::string& piece : c.Secret) {
      EXPECT_EQ(file.find(piece), std::string::npos) << file;
      EXPECT_EQ(log.GetText().find(piece), std::string::npos) << log.GetText();
      EXPECT_EQ(error.find(piece), std::string::npos) << error;
      EXPECT_EQ(source->GetSourceName().find(piece), std::string::npos) << source->GetSourceName();
    }
    for (const auto& entry : std::filesystem::directory_iterator(GetAppDataDir() + "downloads"))
      for (const std::string& piece : c.Secret)
        EXPECT_EQ(entry.path().filename().string().find(piece), std::string::npos) << entry.path();
    DeleteFile(file);
  }
  logger->RemoveAppender(&log);
}

// Part files that killed downloads of the same file left behind go with the
// next download; those of a live run, of another file, or held by a running
// download stay.
TEST_F(FileDownload, PartFilesOfDeadRunsAreRemovedAndNoOthers) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  const std::string other = FDir.File("other.csv");
  const std::string gone1 = FTarget + "." + dead + "-1-0123456789abcdef.part";
  const std::string gone2 = FTarget + "." + dead + "-7-fedcba9876543210.part";
  const std::string running = FTarget + "." + live + "-1-0123456789abcdef.part";
  const std::string held = FTarget + "." + dead + "-2-0123456789abcdef.part";
  const std::string otherFile = other + "." + dead + "-1-0123456789abcdef.part";
  const std::string notPart = FTarget + "." + dead + "-1-xyz.part";
  for (const std::string& f : {gone1, gone2, running, held, otherFile, notPart}) WriteWholeFile(f, "partial");
  // A download in progress holds its part file, whatever its name says.
  const int lock = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  FDownloader.Download(Url("/file/data.csv"), FTarget);
  ::close(lock);
  EXPECT_EQ(ReadWholeFile(FTarget), Body(2048));
  EXPECT_FALSE(FileExists(gone1));
  EXPECT_FALSE(FileExists(gone2));
  for (const std::string& f : {running, held, otherFile, notPart}) EXPECT_TRUE(FileExists(f)) << f;
}
