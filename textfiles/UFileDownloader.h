// Fetches a URL into a local file with percent progress on a progress
// monitor, keeping the interface responsive (its messages are processed at
// most once per second through the application's hook).
//
// HEAD asks for the length first; a server that refuses HEAD or sends no
// length is downloaded with an unknown length: the monitor then counts bytes
// instead of percent. The body goes to "<file>.part", which is cut to the
// bytes received and replaces the file only when the transfer completed; a
// stopped or failed download deletes it and leaves an earlier copy of the
// file as it was.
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
  // client's error, which names the status or the network failure.
  void Download(const std::string& url, const std::string& fileName);
  // Ends the running download (from a button handler while messages are
  // processed during the download).
  void Stop();

  // The length the server announced for the last download; 0 when unknown.
  int64_t ContentLength() const { return FContentLength; }
  bool Stopped() const { return FStopped; }
  THttpClient& HttpClient() { return *FHttpClient; }

  // The name of the file a download writes before it completes.
  static std::string PartFileName(const std::string& fileName) { return fileName + ".part"; }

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
