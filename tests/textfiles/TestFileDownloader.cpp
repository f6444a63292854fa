// Downloading a URL into a file, the stream adapter's progress, the HTTP
// helpers and a session's URL source, against a local server started here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UFileDownloader.h"
#include "UFileSourceOptions.h"
#include "UFileStream.h"
#include "UHttpClient.h"
#include "UHttpUtils.h"
#include "UIniFile.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UProgressMonitor.h"
#include "UStreamAdapter.h"
#include "USysUtils.h"
#include "UTxtSourceOptions.h"

namespace {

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
    FServer = new TTestHttpServer(FRoot->Path());
  }
  static void TearDownTestSuite() {
    delete FServer;
    delete FRoot;
  }
  void SetUp() override { FDownloader.SetProgressMonitor(&FMonitor); }
  void TearDown() override { TAppHooks::ProcessMessages() = nullptr; }

  static std::string Url(const std::string& path) { return FServer->Url(path); }
  // Nothing but the data file (when kept) lies in the download folder.
  void ExpectNoPartFile() const { EXPECT_FALSE(FileExists(TFileDownloader::PartFileName(FTarget))); }

  static TTempDir* FRoot;
  static TTestHttpServer* FServer;
  TTempDir FDir;
  std::string FTarget = FDir.File("orders.csv");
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
  TAppHooks::ProcessMessages() = [&] {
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
  TAppHooks::ProcessMessages() = [&] {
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
}

TEST(HttpUtils, ProposedFilesStayInThePerUserFolder) {
  TUserFolder folder;
  const std::string dir = GetAppDataDir();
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Url);
    const std::string file = GetUrlSaveFileName(c.Url, c.Type);
    EXPECT_EQ(file, dir + c.Name);
    EXPECT_EQ(ExtractFilePath(file), dir);
  }
  EXPECT_LE(ExtractFileName(GetUrlSaveFileName("http://h/" + std::string(600, 'n') + ".csv", "Txt")).size(), 210u);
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
  TFileSourceOptions::Downloader() = DownloadSourceFile;
  const std::string session = FDir.File("s.ldr");
  WriteWholeFile(session, "[Load]\r\nSourceUrl=" + Url("/file/data.csv?token=1") +
                              "\r\nSourceFile=\r\nSourceDelimiter=,\r\nSourceHeader=1\r\n");
  auto source = NewModel<TTxtSourceOptions>();
  source->LoadFromFile(session, "Load");
  TFileSourceOptions::Downloader() = nullptr;
  EXPECT_EQ(source->GetSourceFile(), GetAppDataDir() + "data.txt");
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "data.txt"), Body(2048));
  EXPECT_EQ(source->ItemName, "data");
  source->PrepareConvert();
  EXPECT_EQ(source->ColumnNames.Text(), "id\r\nname\r\n");
}

TEST_F(FileDownload, AFailedUrlSessionNamesTheCause) {
  TFileSourceOptions::Downloader() = DownloadSourceFile;
  WriteWholeFile(FTarget, "the good copy");
  const std::string session = FDir.File("s.ldr");
  WriteWholeFile(session, "[Load]\r\nSourceUrl=" + Url("/file/missing.csv") + "\r\nSourceFile=" + FTarget + "\r\n");
  auto source = NewModel<TTxtSourceOptions>();
  const std::string error = ErrorOf([&] { source->LoadFromFile(session, "Load"); });
  TFileSourceOptions::Downloader() = nullptr;
  EXPECT_EQ(error.rfind("Download exception: ", 0), 0u) << error;
  EXPECT_NE(error.find("404"), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(FTarget), "the good copy");
}
