#include "UFileDownloader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "UAppHooks.h"
#include "UFileStream.h"
#include "UHttpClient.h"
#include "UMockProgressMonitor.h"
#include "UPaths.h"
#include "UProgressMonitor.h"
#include "UStreamAdapter.h"
#include "USysUtils.h"

namespace {

// Interface messages are processed at most this often during a download.
constexpr int64_t kPumpIntervalMs = 1000;

// The part file of an unfinished download goes when the download ends
// without completing.
class TPartFile {
public:
  explicit TPartFile(std::string name) : FName(std::move(name)) {}
  ~TPartFile() {
    if (!FName.empty()) std::remove(FName.c_str());
  }
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;
  // The file now has its final name.
  void Keep() { FName.clear(); }

private:
  std::string FName;
};

}  // namespace

TFileDownloader::TFileDownloader() : FHttpClient(std::make_unique<THttpClient>()) {}

TFileDownloader::~TFileDownloader() = default;

void TFileDownloader::Stop() {
  FStopped = true;
  FHttpClient->Terminate();
}

void TFileDownloader::AskContentLength(const std::string& url) {
  // Each download asks afresh: a length from an earlier download says
  // nothing about this one.
  FContentLength = 0;
  try {
    FHttpClient->HTTPMethod("HEAD", url, nullptr, {200});
  } catch (const EHttpClient& e) {
    // A server that refuses HEAD may still serve GET: its answer decides.
    if (e.StatusCode != 0) return;
    throw;
  }
  for (const std::string& line : FHttpClient->ResponseHeaders()) {
    if (UpperCase(line).find("CONTENT-LENGTH:") == std::string::npos) continue;
    int64_t length = 0;
    if (TryStrToInt64(Trim(line.substr(line.find(':') + 1)), length) && length > 0) FContentLength = length;
    break;
  }
}

void TFileDownloader::Download(const std::string& url, const std::string& fileName) {
  FStopped = false;
  if (FMonitor) FMonitor->Reset();
  try {
    AskContentLength(url);
  } catch (const EHttpAborted&) {
    if (!FStopped) throw;
  }
  if (FStopped) {
    if (FMonitor) FMonitor->ShowText("Download Stopped.");
    return;
  }

  const std::string partName = PartFileName(fileName);
  TPartFile part(partName);
  auto file = std::make_unique<TFileStream>(partName, TFileStream::fmCreate);
  TFileStream* partFile = file.get();
  TStreamAdapter adapter(std::move(file), FContentLength);
  adapter.OnProgress = [this](TStreamAdapter& sender, int percent) { DoProgress(sender, percent); };

  // A known length shows percent; an unknown one counts bytes.
  if (FMonitor) {
    FMonitor->SetMax(FContentLength > 0 ? 100 : -1);
    FMonitor->StartTick = GetTickCount64();
  }
  FLastPumpTick = GetTickCount64();

  try {
    FHttpClient->HTTPMethod("GET", url, &adapter, {200});
  } catch (const EHttpAborted&) {
    if (!FStopped) throw;
  }
  if (FStopped) {
    if (FMonitor) FMonitor->ShowText("Download Stopped.");
    return;
  }

  // A body without a length of its own ends with the connection, so a cut
  // looks like an end: what HEAD announced tells them apart.
  const int64_t received = adapter.Position();
  if (FContentLength > 0 && received != FContentLength && FHttpClient->GetHeader("Content-Length").empty())
    throw EHttpClient("The transfer ended after " + std::to_string(received) + " of the " +
                      std::to_string(FContentLength) + " bytes announced.");
  // The reservation made for the announced length goes: the file holds
  // exactly what arrived.
  adapter.SetSize(received);
  partFile->Close();
  if (std::rename(partName.c_str(), fileName.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    throw Exception("Cannot replace file \"" + fileName + "\": " + reason);
  }
  part.Keep();
  if (FMonitor) {
    FMonitor->SetFinalPosition(FContentLength > 0 ? 100 : received);
    FMonitor->ShowText("Download Complete.");
  }
}

void TFileDownloader::DoProgress(TStreamAdapter& sender, int percent) {
  if (FMonitor) FMonitor->SetPosition(FContentLength > 0 ? std::min(percent, 100) : sender.Position());
  const int64_t now = GetTickCount64();
  if (now - FLastPumpTick > kPumpIntervalMs) {
    if (auto& pump = TAppHooks::ProcessMessages()) pump();
    FLastPumpTick = now;
  }
}

void DownloadSourceFile(const std::string& url, const std::string& fileName) {
  TFileDownloader downloader;
  TMockProgressMonitor monitor;
  downloader.SetProgressMonitor(&monitor);
  downloader.Download(url, fileName);
}
