// Fetches a URL into a local file with percent progress on a progress
// monitor, keeping the interface responsive (its messages are processed at
// most once per second through the application's hook).
//
// HEAD asks for the length first; a server that refuses HEAD or sends no
// length is downloaded with an unknown length: the monitor then counts bytes
// instead of percent. A compressed answer (gzip, deflate) is stored decoded.
//
// The body goes to a part file of its own, created new beside the file
// ("<file>.<unique>.part"; a name that is taken, even by a symbolic link, is
// never opened), so downloads of the same file never share one. It is cut to
// the bytes received and renamed over the file only when the transfer
// completed; a stopped, failed or overlong download deletes it and leaves an
// earlier copy of the file as it was. A part file is locked while its
// download runs; the part files of the same file that killed downloads left
// behind (their process gone, no lock held) go when the next download starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class THttpClient;
class TProgressMonitor;
class TStreamAdapter;

class TFileDownloader {
public:
  TFileDownloader();
  ~TFileDownloader();
  TFileDownloader(const TFileDownloader&) = delete;
  TFileDownloader& operator=(const TFileDownloader&) = delete;

  // Not owned; where progress goes. Without one nothing is shown.
  void SetProgressMonitor(TProgressMonitor* monitor) { FMonitor = monitor; }

  // Downloads url into fileName. Ends with "Download Complete." on the
  // monitor, or "Download Stopped." (and no exception) after Stop. A status
  // other than 200 for the GET, or a failed transfer, raises the HTTP
  // client's error, which names the status or the network failure; a
  // download past TimeLimitSec raises an error naming the limit, and an
  // answer in an encoding that cannot be decoded one naming the encoding.
  void Download(const std::string& url, const std::string& fileName);
  // Ends the running download (from a button handler while messages are
  // processed during the download).
  void Stop();

  // The length the server announced for the last download; 0 when unknown.
  int64_t ContentLength() const { return FContentLength; }
  bool Stopped() const { return FStopped; }
  THttpClient& HttpClient() { return *FHttpClient; }

  // A download that has not ended after this many seconds fails; 0 for no
  // limit. "DownloadTimeLimit" of the program's settings when the
  // downloader is made.
  int64_t TimeLimitSec = 0;

  // "DownloadTimeLimit" of the program's settings (TAppSettings).
  static int64_t TimeLimitFromAppConfig();

private:
  void AskContentLength(const std::string& url);
  void DoProgress(TStreamAdapter& sender, int percent);

  std::unique_ptr<THttpClient> FHttpClient;
  TProgressMonitor* FMonitor = nullptr;
  int64_t FContentLength = 0;
  int64_t FLastPumpTick = 0;
  bool FStopped = false;
};

// Downloads url into fileName with a monitor that shows nothing: how a
// session's URL source is fetched when the session is loaded.
void DownloadSourceFile(const std::string& url, const std::string& fileName);
