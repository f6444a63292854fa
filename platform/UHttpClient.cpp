/*
 * Sends HTTP requests through one libcurl handle per client. The request methods prepare a body or
 * a form and end in Perform, which sets every option anew, runs the transfer and turns its outcome
 * into a return or an exception. During the transfer libcurl calls back into Header, Write and
 * Progress, which fill the response fields and the target stream. All of them share the client's
 * fields, so a client carries one request at a time, and the response fields stay readable until
 * the next one starts.
 */
#include "UHttpClient.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "UStream.h"
#include "UStringStream.h"

namespace {

// Large reads keep the number of writes (and progress events) of a big
// download low.
constexpr long kReceiveBufferSize = 512 * 1024;

CURL* Handle(void* p) { return static_cast<CURL*>(p); }

void InitCurlOnce() {
  static std::once_flag once;
  // When the start fails the exception leaves the flag unset, so the next client tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw EHttpClient("The HTTP library cannot start.");
  });
}

// Owns the header list. libcurl does not copy it, so it has to outlive the transfer.
struct TCurlSlist {
  curl_slist* List = nullptr;
  ~TCurlSlist() { curl_slist_free_all(List); }
  void Append(const std::string& line) {
    // A failed append returns null and leaves the old list intact; List is replaced only after the
    // check, so the destructor can still free it.
    curl_slist* next = curl_slist_append(List, line.c_str());
    if (!next) throw EHttpClient("Out of memory for the request headers.");
    List = next;
  }
};

struct TMimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// Percent-encodes a form name or value. A length of 0 makes libcurl measure the text itself, which
// still gives 0 for an empty string.
std::string Escape(CURL* curl, const std::string& text) {
  char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
  if (!escaped) throw EHttpClient("Out of memory for the form.");
  std::string result(escaped);
  curl_free(escaped);
  return result;
}

// No list, or an empty one, accepts every status.
bool Accepts(const std::vector<int>* accepted, int status) {
  return !accepted || accepted->empty() || std::find(accepted->begin(), accepted->end(), status) != accepted->end();
}

}  // namespace

// The C callbacks of the transfer; they never let an exception cross into
// the library: a failure is kept and raised once the transfer has returned.
struct THttpClientCallbacks {
  // Called by libcurl once for each complete header line. Returning anything but n ends the
  // transfer.
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<THttpClient*>(user);
    const size_t n = size * count;
    try {
      std::string_view line(data, n);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim answer) starts over.
        self->FResponseHeaders.clear();
        // The body of the new response must be judged by its own status, not by that of the
        // redirect before it.
        self->FBodyChecked = false;
        self->FBodyDiscarded = false;
        self->FStatusCode = 0;
        self->FStatusText.clear();
        const size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
          std::string_view rest = line.substr(sp + 1);
          const size_t sp2 = rest.find(' ');
          // "HTTP/1.1 404 Not Found" leaves "404 Not Found", giving 404 and "Not Found". Without a
          // second space the whole rest is the code and the text stays empty.
          self->FStatusCode = StrToIntDef(rest.substr(0, sp2), 0);
          if (sp2 != std::string_view::npos) self->FStatusText = std::string(rest.substr(sp2 + 1));
        }
      } else if (!line.empty()) {
        self->FResponseHeaders.emplace_back(line);
      }
    } catch (...) {
      self->FCallbackError = std::current_exception();
      return 0;
    }
    return n;
  }

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<THttpClient*>(user);
    const size_t n = size * count;
    // Taking 0 bytes makes libcurl stop with a write error; Perform looks at FTerminated first and
    // so reports an abort instead.
    if (self->FTerminated) return 0;
    if (!self->FBodyChecked) {
      // Decided once per response, at its first body bytes, when the status line has already been
      // read.
      self->FBodyChecked = true;
      // The body of a refused answer (an error page) is not the caller's data.
      self->FBodyDiscarded = !Accepts(self->FAccepted, self->FStatusCode);
    }
    // Unwanted bytes are reported as taken, so the transfer runs to its end and Perform can raise
    // with the status.
    if (self->FBodyDiscarded || !self->FTarget) return n;
    try {
      self->FTarget->Write(data, static_cast<int64_t>(n));
    } catch (...) {
      self->FCallbackError = std::current_exception();
      return 0;
    }
    return n;
  }

  // A result other than 0 aborts the transfer. libcurl also calls this while no data arrives, so a
  // stop is noticed on a silent connection.
  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<THttpClient*>(user)->FTerminated ? 1 : 0;
  }
};

THttpClient::THttpClient() {
  InitCurlOnce();
  FCurl = curl_easy_init();
  if (!FCurl) throw EHttpClient("The HTTP client cannot be created.");
}

THttpClient::~THttpClient() { curl_easy_cleanup(Handle(FCurl)); }

// Replaces the value when the name is present in any letter case, so a header is sent once.
void THttpClient::AddHeader(const std::string& name, const std::string& value) {
  for (auto& h : FHeaders) {
    if (SameText(h.first, name)) {
      h.second = value;
      return;
    }
  }
  FHeaders.emplace_back(name, value);
}

// Gives the first matching header of the last response, or an empty text. The line is split at its
// first colon only, so a value may contain colons.
std::string THttpClient::GetHeader(const std::string& name) const {
  for (const std::string& line : FResponseHeaders) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), name)) return Trim(line.substr(colon + 1));
  }
  return {};
}

void THttpClient::HTTPMethod(const std::string& method, const std::string& url, TStream* target,
                             const std::vector<int>& accepted) {
  Perform(method, url, target, accepted, nullptr);
}

// Any status but 200 raises, so a returned text is never an error page.
std::string THttpClient::Get(const std::string& url) {
  TStringStream target;
  HTTPMethod("GET", url, &target, {200});
  return target.DataString();
}

void THttpClient::FormPost(const std::string& url, const std::vector<THttpFormField>& fields, TStream* target,
                           const std::vector<int>& accepted) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += Escape(Handle(FCurl), name) + "=" + Escape(Handle(FCurl), value);
  }
  // The form's body and type hold for this request only.
  struct TRestore {
    THttpClient& Client;
    std::vector<THttpFormField> Headers;
    // Runs after a raise as well, so the next request does not inherit the form's content type.
    // RequestBody ends up empty, whatever it held before.
    ~TRestore() {
      Client.FHeaders = std::move(Headers);
      Client.RequestBody.clear();
    }
  } restore{*this, FHeaders};
  RequestBody = std::move(body);
  AddHeader("Content-Type", "application/x-www-form-urlencoded");
  Perform("POST", url, target, accepted, nullptr);
}

void THttpClient::MultipartPost(const std::string& url, const std::vector<THttpFormField>& fields,
                                const std::vector<THttpFilePart>& files, TStream* target,
                                const std::vector<int>& accepted) {
  // The form stays owned here and is freed after Perform, which has by then reset the handle that
  // pointed at it.
  std::unique_ptr<curl_mime, TMimeDeleter> mime(curl_mime_init(Handle(FCurl)));
  if (!mime) throw EHttpClient("Out of memory for the form.");
  for (const auto& [name, value] : fields) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (!part || curl_mime_name(part, name.c_str()) != CURLE_OK ||
        curl_mime_data(part, value.data(), value.size()) != CURLE_OK)
      throw EHttpClient("Out of memory for the form.");
  }
  for (const THttpFilePart& file : files) {
    struct stat st {};
    // Checked before anything is sent, so that the message can name the file and its field.
    // Directories and devices are refused too.
    if (::stat(file.FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      throw EHttpClient("The file \"" + file.FileName + "\" of the form field \"" + file.Name + "\" cannot be read.");
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (!part || curl_mime_name(part, file.Name.c_str()) != CURLE_OK ||
        curl_mime_filedata(part, file.FileName.c_str()) != CURLE_OK ||
        (!file.ContentType.empty() && curl_mime_type(part, file.ContentType.c_str()) != CURLE_OK))
      throw EHttpClient("Out of memory for the form.");
  }
  Perform("POST", url, target, accepted, mime.get());
}

void THttpClient::Perform(const std::string& method, const std::string& url, TStream* target,
                          const std::vector<int>& accepted, void* mime) {
  CURL* curl = Handle(FCurl);
  // Clears the options of earlier use but keeps open connections for reuse.
  curl_easy_reset(curl);
  FTerminated = false;
  FStatusCode = 0;
  FStatusText.clear();
  FResponseHeaders.clear();
  FTarget = target;
  // Points at the caller's list, so it is valid only during this call and is cleared after the
  // transfer.
  FAccepted = &accepted;
  FBodyChecked = false;
  FBodyDiscarded = false;
  FCallbackError = nullptr;

  // Must live until the handle is reset. It starts empty because libcurl may fail without writing
  // a text.
  char errorText[CURL_ERROR_SIZE] = {0};
  TCurlSlist headers;
  // A header with an empty value is not sent; libcurl takes it as an order to leave out its own
  // header of that name.
  for (const auto& [name, value] : FHeaders) headers.Append(name + ": " + value);

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // Plain and secure HTTP only, also where a redirect leads.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With 0 redirects the 3xx answer itself is the result and is judged against accepted.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, MaxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(MaxRedirects));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, CAFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMs));
  // Ends a transfer that stays below 1 byte per second for this many seconds; a slow but moving
  // download goes on.
  if (LowSpeedTimeSec > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(LowSpeedTimeSec));
  }
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  // "": every encoding this build of the library decodes.
  if (DecodeContent) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.List);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &THttpClientCallbacks::Header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &THttpClientCallbacks::Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &THttpClientCallbacks::Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  // libcurl calls the progress function only when this is off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  // A form decides the request on its own: method is not looked at here.
  if (mime) {
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, static_cast<curl_mime*>(mime));
  } else if (method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    // The explicit size lets the body hold zero bytes and makes an empty body a valid POST.
    // libcurl does not copy the data, so RequestBody must not change during the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(RequestBody.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, RequestBody.data());
  } else {
    // Replaces only the method's word. With a body, the POST options below supply the sending, so
    // "PUT" goes out as PUT with that body.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!RequestBody.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(RequestBody.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, RequestBody.data());
    }
  }

  const CURLcode rc = curl_easy_perform(curl);
  FTarget = nullptr;
  FAccepted = nullptr;
  long status = 0;
  // libcurl's own status wins over the parsed one; 0 means no answer came, and the parsed value
  // stays.
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0)
    FStatusCode = static_cast<int>(status);
  // Nothing of this request (error text, body, form) may be pointed at
  // afterwards; the connection stays for the next request.
  curl_easy_reset(curl);

  // The order matters: a callback's failure or a stop also makes rc an error, so the real cause
  // has to be raised before rc is looked at.
  if (FCallbackError) std::rethrow_exception(std::exchange(FCallbackError, nullptr));
  if (FTerminated) throw EHttpAborted();
  if (rc != CURLE_OK) {
    std::string message = curl_easy_strerror(rc);
    // Adds libcurl's detail to the general text unless both say the same.
    if (errorText[0] && message != errorText) message += ": " + std::string(errorText);
    if (rc == CURLE_URL_MALFORMAT) message = "The URL cannot be used (" + message + ")";
    if (rc == CURLE_BAD_CONTENT_ENCODING) {
      const std::string encoding = GetHeader("Content-Encoding");
      message = "The answer's content encoding \"" + encoding + "\" cannot be decoded (" + message + ")";
    }
    throw EHttpClient(message);
  }
  // Checked last, as only a completed transfer has a status worth judging. The exception carries
  // the code for the caller.
  if (!Accepts(&accepted, FStatusCode)) {
    std::string message = "Unexpected response status code: " + std::to_string(FStatusCode);
    if (!FStatusText.empty()) message += " (" + FStatusText + ")";
    throw EHttpClient(message, FStatusCode);
  }
}
