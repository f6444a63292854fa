// The HTTP client: one request at a time with a method, a URL, an optional
// target stream for the body and the status codes the caller accepts.
// HTTPS verifies the server's certificate; redirects are followed up to
// MaxRedirects, only to http and https addresses. Request headers stay for
// every later request of the client.
//
// Only the body of an accepted response reaches the target stream. Any other
// status, a transfer failure or a failure of the target raises out of the
// request; Terminate ends a running request with EHttpAborted.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "USysUtils.h"

class TStream;

// A failed request. StatusCode is the refused HTTP status, 0 when the
// transfer itself failed (no connection, cut short, time-out, certificate).
class EHttpClient : public Exception {
public:
  explicit EHttpClient(const std::string& msg, int statusCode = 0) : Exception(msg), StatusCode(statusCode) {}
  int StatusCode;
};

// A request ended by Terminate.
class EHttpAborted : public EHttpClient {
public:
  EHttpAborted() : EHttpClient("The request was aborted.") {}
};

// A name and a value of a form.
using THttpFormField = std::pair<std::string, std::string>;

// A file sent as a part of a multipart form.
struct THttpFilePart {
  std::string Name;         // the form field's name
  std::string FileName;     // the local file whose bytes are sent
  std::string ContentType;  // e.g. "image/jpeg"; empty: chosen by the client
};

class THttpClient {
public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // Sets a request header; a header of the same name (any letter case) is
  // replaced.
  void AddHeader(const std::string& name, const std::string& value);
  void ClearHeaders() { FHeaders.clear(); }
  const std::vector<THttpFormField>& RequestHeaders() const { return FHeaders; }

  // Sends method ("GET", "HEAD", "POST", ...) for url. The body of the
  // response goes into target (discarded when null) from its position on.
  // When accepted is not empty, any other final status raises EHttpClient
  // after the transfer. A POST sends RequestBody.
  void HTTPMethod(const std::string& method, const std::string& url, TStream* target,
                  const std::vector<int>& accepted);

  // GET into a text; status 200 only.
  std::string Get(const std::string& url);
  // Posts the fields URL-encoded ("application/x-www-form-urlencoded").
  void FormPost(const std::string& url, const std::vector<THttpFormField>& fields, TStream* target,
                const std::vector<int>& accepted);
  // Posts the fields and the files as "multipart/form-data"; a missing file
  // raises before anything is sent.
  void MultipartPost(const std::string& url, const std::vector<THttpFormField>& fields,
                     const std::vector<THttpFilePart>& files, TStream* target, const std::vector<int>& accepted);

  // Ends the running request (callable from within its callbacks, such as a
  // target's Write or a progress handler, or from another thread).
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // Of the last request: the final status code (0 before any answer) and
  // the final response's header lines in order, without the status line and
  // without line ends.
  int ResponseStatusCode() const { return FStatusCode; }
  const std::string& ResponseStatusText() const { return FStatusText; }
  const std::vector<std::string>& ResponseHeaders() const { return FResponseHeaders; }
  // The value of the first response header of that name (any letter case);
  // empty when there is none.
  std::string GetHeader(const std::string& name) const;

  // The body of the next POST (sent with the "Content-Type" header, if set).
  std::string RequestBody;

  // Settings, read at the start of every request.
  int64_t ConnectTimeoutMs = 30000;
  // A transfer slower than 1 byte per second for this long fails.
  int64_t LowSpeedTimeSec = 60;
  // The whole request's limit; 0 for none.
  int64_t TimeoutMs = 0;
  int MaxRedirects = 5;
  // Asks for every content encoding the HTTP library can decode (gzip,
  // deflate) and hands the target the decoded body. An answer in an encoding
  // that cannot be decoded fails, naming the encoding.
  bool DecodeContent = true;
  // A file of trusted certificates (PEM) instead of the system's.
  std::string CAFile;

private:
  friend struct THttpClientCallbacks;
  void Perform(const std::string& method, const std::string& url, TStream* target, const std::vector<int>& accepted,
               void* mime);

  void* FCurl = nullptr;  // CURL*
  std::vector<THttpFormField> FHeaders;
  std::atomic<bool> FTerminated{false};
  int FStatusCode = 0;
  std::string FStatusText;
  std::vector<std::string> FResponseHeaders;
  // State of the running request, read by the callbacks.
  TStream* FTarget = nullptr;
  const std::vector<int>* FAccepted = nullptr;
  bool FBodyChecked = false;
  bool FBodyDiscarded = false;
  std::exception_ptr FCallbackError;
};
