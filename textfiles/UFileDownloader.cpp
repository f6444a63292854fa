#include "UFileDownloader.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "UAppSettings.h"
#include "UAppHooks.h"
#include "UFileStream.h"
#include "UHttpClient.h"
#include "UMockProgressMonitor.h"
#include "UPaths.h"
#include "UProgressMonitor.h"
#include "UStreamAdapter.h"
#include "UTextUtils.h"
#include "USysUtils.h"

namespace {

// Interface messages are processed at most this often during a download.
constexpr int64_t kPumpIntervalMs = 1000;

// The part file of an unfinished download goes when the download ends
// without completing. While the download runs the file is locked, so that
// no other run takes it for one left behind.
class TPartFile {
public:
  explicit TPartFile(std::string name) : FName(std::move(name)) {
    FLock = ::open(FName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (FLock >= 0) ::flock(FLock, LOCK_EX | LOCK_NB);
  }
  ~TPartFile() {
    if (!FName.empty()) std::remove(FName.c_str());
    if (FLock >= 0) ::close(FLock);
  }
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;
  // The file now has its final name.
  void Keep() { FName.clear(); }

private:
  std::string FName;
  int FLock = -1;
};

// The process id in the name of a part file of fileName
// ("<file>.<pid>-<counter>-<16 hex digits>.part"); 0 when name is none.
pid_t PartFileOwner(const std::string& name, const std::string& fileName) {
  const std::string prefix = fileName + ".";
  constexpr std::string_view suffix = ".part";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash1 = middle.find('-');
  const size_t dash2 = dash1 == std::string::npos ? dash1 : middle.find('-', dash1 + 1);
  if (dash2 == std::string::npos || dash1 == 0 || dash2 == dash1 + 1 || middle.size() - dash2 - 1 != 16) return 0;
  pid_t pid = 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    if (i == dash1 || i == dash2) continue;
    const bool digit = c >= '0' && c <= '9';
    const bool hex = digit || (c >= 'a' && c <= 'f');
    if (i > dash2 ? !hex : !digit) return 0;
    if (i < dash1) {
      if (pid > 100000000) return 0;
      pid = pid * 10 + (c - '0');
    }
  }
  return pid;
}

// Removes the part files of fileName that downloads of earlier runs left
// behind when they were killed: those whose process is gone and that no
// running download holds (its lock). Another run's live download is never
// touched, nor is any other file.
void RemoveAbandonedPartFiles(const std::string& fileName) {
  const std::string folder = ExtractFilePath(fileName);
  const std::string base = ExtractFileName(fileName);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t pid = PartFileOwner(name, base);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its process still runs
    abandoned.push_back(folder + name);
  }
  ::closedir(dir);
  for (const std::string& name : abandoned) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only a plain file that no download holds.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(name.c_str());
    ::close(fd);
  }
}

// Creates a part file of its own for fileName in the same folder (so that the
// rename that puts it in place never crosses file systems). The name holds
// the process, a counter and random digits; it is created exclusively, so a
// file or link planted under a name is never opened or followed.
std::unique_ptr<TFileStream> CreatePartFile(const std::string& fileName) {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr int kAttempts = 16;
  for (int attempt = 1;; ++attempt) {
    char unique[64];
    std::snprintf(unique, sizeof unique, ".%ld-%llu-%016llx.part", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(++counter), static_cast<unsigned long long>(random()));
    try {
      return std::make_unique<TFileStream>(fileName + unique, TFileStream::fmCreateNew);
    } catch (const Exception&) {
      if (attempt == kAttempts) throw;
    }
  }
}

}  // namespace

int64_t TFileDownloader::TimeLimitFromAppConfig() { return TAppSettings::Current().DownloadTimeLimit; }

TFileDownloader::TFileDownloader()
    : TimeLimitSec(TimeLimitFromAppConfig()), FHttpClient(std::make_unique<THttpClient>()) {}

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
  // The HTTP library would take the part of such a password behind its "/",
  // "?" or "#" for the path and send it, or refuse the URL naming neither.
  if (SplitUrl(url).UserInfoUnescaped)
    throw EHttpClient("The URL " + MaskUrlPassword(url) +
                      " cannot be used: its user name or password holds \"/\", \"?\" or \"#\"; write them "
                      "percent-encoded (%2F, %3F, %23).");
  FStopped = false;
  if (FMonitor) FMonitor->Reset();
  // The limit covers the whole download, HEAD included.
  const int64_t startTick = GetTickCount64();
  const int64_t limitMs = TimeLimitSec > 0 ? TimeLimitSec * 1000 : 0;
  auto timedOut = [&] { return limitMs > 0 && GetTickCount64() - startTick >= limitMs; };
  auto limitError = [&] {
    return EHttpClient("The download did not end within its time limit of " + std::to_string(TimeLimitSec) +
                       " seconds (\"DownloadTimeLimit\" in conf.ini).");
  };
  FHttpClient->TimeoutMs = limitMs;
  try {
    AskContentLength(url);
  } catch (const EHttpAborted&) {
    if (!FStopped) throw;
  } catch (const EHttpClient& e) {
    if (e.StatusCode == 0 && timedOut()) throw limitError();
    throw;
  }
  if (FStopped) {
    if (FMonitor) FMonitor->ShowText("Download Stopped.");
    return;
  }

  RemoveAbandonedPartFiles(fileName);
  auto file = CreatePartFile(fileName);
  const std::string partName = file->FileName();
  TPartFile part(partName);
  TFileStream* partFile = file.get();
  TStreamAdapter adapter(std::move(file), FContentLength);
  adapter.OnProgress = [this](TStreamAdapter& sender, int percent) { DoProgress(sender, percent); };

  // A known length shows percent; an unknown one counts bytes.
  if (FMonitor) {
    FMonitor->SetMax(FContentLength > 0 ? 100 : -1);
    FMonitor->StartTick = GetTickCount64();
  }
  FLastPumpTick = GetTickCount64();

  if (limitMs > 0) FHttpClient->TimeoutMs = std::max<int64_t>(1, limitMs - (GetTickCount64() - startTick));
  try {
    FHttpClient->HTTPMethod("GET", url, &adapter, {200});
  } catch (const EHttpAborted&) {
    if (!FStopped) throw;
  } catch (const EHttpClient& e) {
    if (e.StatusCode == 0 && timedOut()) throw limitError();
    throw;
  }
  if (FStopped) {
    if (FMonitor) FMonitor->ShowText("Download Stopped.");
    return;
  }

  // A body without a length of its own ends with the connection, so a cut
  // looks like an end: what HEAD announced tells them apart (for a body
  // sent unencoded; a decoded body has a length of its own).
  const int64_t received = adapter.Position();
  if (FContentLength > 0 && received != FContentLength && FHttpClient->GetHeader("Content-Length").empty() &&
      FHttpClient->GetHeader("Content-Encoding").empty())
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
    if (auto& pump = AppHooks().ProcessMessages) pump();
    FLastPumpTick = now;
  }
}

void DownloadSourceFile(const std::string& url, const std::string& fileName) {
  TFileDownloader downloader;
  TMockProgressMonitor monitor;
  downloader.SetProgressMonitor(&monitor);
  downloader.Download(url, fileName);
}
