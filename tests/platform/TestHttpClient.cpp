// The HTTP client against a local server started by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UHttpClient.h"
#include "UStringStream.h"

namespace {

class HttpClient : public ::testing::Test {
protected:
  // Server and directory are shared by the whole suite, so tests only read from them. FClient is a
  // fresh member for each test, so headers, limits and timeouts set in one do not leak into the
  // next.
  static void SetUpTestSuite() {
    FRoot = new TTempDir;
    WriteWholeFile(FRoot->File("data.csv"), "a,b\r\n1,2\r\n");
    std::string big;
    // 400 times ten digits make 4000 bytes, well above the 100 that the abort test allows.
    for (int i = 0; i < 400; ++i) big += "0123456789";
    WriteWholeFile(FRoot->File("slow.csv"), big);
    FServer = new TTestHttpServer(FRoot->Path());
  }
  static void TearDownTestSuite() {
    // The server was given the directory's path, so it goes before the directory's owner.
    delete FServer;
    delete FRoot;
  }
  static std::string Url(const std::string& path) { return FServer->Url(path); }

  static TTempDir* FRoot;
  static TTestHttpServer* FServer;
  THttpClient FClient;
};
TTempDir* HttpClient::FRoot = nullptr;
TTestHttpServer* HttpClient::FServer = nullptr;

// A target that ends the request from within its first write.
class TTerminatingTarget : public TStringStream {
public:
  // Holds a reference only: the client must outlive the target.
  explicit TTerminatingTarget(THttpClient& client) : FClient(client) {}
  int64_t Write(const void* buffer, int64_t count) override {
    // Terminate runs inside HTTPMethod, on the same thread. The bytes are still stored and the
    // base class's count returned, so the abort comes from Terminate and not from a failed write.
    FClient.Terminate();
    return TStringStream::Write(buffer, count);
  }

private:
  THttpClient& FClient;
};

// A target on a full disk.
class TFailingTarget : public TStringStream {
public:
  int64_t Write(const void*, int64_t) override { throw Exception("No space left on device"); }
};

}  // namespace

TEST_F(HttpClient, GetWritesTheBodyAndKeepsTheFinalHeaders) {
  TStringStream body;
  FClient.HTTPMethod("GET", Url("/file/data.csv"), &body, {200});
  EXPECT_EQ(body.DataString(), "a,b\r\n1,2\r\n");
  EXPECT_EQ(FClient.ResponseStatusCode(), 200);
  // Looked up in lower case here and in mixed case in the HEAD test. The value is two lines of
  // three characters plus CR LF: 2 * 5 = 10.
  EXPECT_EQ(FClient.GetHeader("content-length"), "10");
  for (const std::string& line : FClient.ResponseHeaders()) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST_F(HttpClient, HeadSendsNoBodyButTheLength) {
  TStringStream body;
  FClient.HTTPMethod("HEAD", Url("/file/data.csv"), &body, {200});
  EXPECT_EQ(body.DataString(), "");
  // The announced 10 bytes never come, and that must not count as a transfer cut short.
  EXPECT_EQ(FClient.GetHeader("Content-Length"), "10");
}

TEST_F(HttpClient, RequestHeadersGoWithEveryRequestAndReplaceTheirNamesakes) {
  FClient.AddHeader("X-Probe", "one");
  // Differs from the first name in case only. The echo must show "X-Probe" with the second value,
  // and "one" nowhere.
  FClient.AddHeader("x-probe", "two");
  FClient.AddHeader("User-Agent", "Mozilla/5.0 (compatible; probe)");
  std::string echo = FClient.Get(Url("/echo"));
  EXPECT_NE(echo.find("X-Probe: two"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("one"), std::string::npos) << echo;
  EXPECT_NE(echo.find("User-Agent: Mozilla/5.0 (compatible; probe)"), std::string::npos) << echo;
  // No header is added again: they stay with the client from one request to the next.
  echo = FClient.Get(Url("/echo"));
  EXPECT_NE(echo.find("X-Probe: two"), std::string::npos) << echo;
}

TEST_F(HttpClient, ARefusedStatusRaisesWithTheStatusAndKeepsTheErrorPageOutOfTheTarget) {
  TStringStream body;
  try {
    FClient.HTTPMethod("GET", Url("/status/404"), &body, {200});
    // FAIL() returns from the test body instead of throwing, so the handler below cannot swallow
    // it.
    FAIL() << "no exception";
  } catch (const EHttpClient& e) {
    EXPECT_EQ(e.StatusCode, 404);
    EXPECT_NE(std::string(e.what()).find("404"), std::string::npos) << e.what();
  }
  EXPECT_EQ(body.DataString(), "");
  EXPECT_EQ(FClient.ResponseStatusCode(), 404);
}

TEST_F(HttpClient, AnEmptyListAcceptsEveryStatus) {
  TStringStream body;
  // With no list to refuse it, the 503 counts as a success and its page goes to the target, unlike
  // the 404 above.
  FClient.HTTPMethod("GET", Url("/status/503"), &body, {});
  EXPECT_EQ(FClient.ResponseStatusCode(), 503);
  EXPECT_EQ(body.DataString(), "error page\n");
}

TEST_F(HttpClient, RedirectsAreFollowedWithinTheLimit) {
  // Three hops pass under the default limit; the nine below exceed the 5 set for them.
  EXPECT_EQ(FClient.Get(Url("/redirect/3/file/data.csv")), "a,b\r\n1,2\r\n");
  EXPECT_EQ(FClient.GetHeader("Location"), "");  // the final response's headers only
  FClient.MaxRedirects = 5;
  const std::string error = ErrorOf([&] { FClient.Get(Url("/redirect/9/file/data.csv")); });
  EXPECT_NE(error.find("redirect"), std::string::npos) << error;
}

TEST_F(HttpClient, ARedirectLeadsOnlyToHttpAddresses) {
  const std::string error = ErrorOf([&] { FClient.Get(Url("/location?to=file:///etc/passwd")); });
  EXPECT_NE(error, "(no exception)");
  // A passwd file usually starts with "root:". Its absence shows that the file's content did not
  // come out through the error text either.
  EXPECT_EQ(error.find("root:"), std::string::npos) << error;
  // The same scheme given directly, without a redirect, is refused as well.
  EXPECT_NE(ErrorOf([&] { FClient.Get("file:///etc/passwd"); }), "(no exception)");
}

TEST_F(HttpClient, FormPostSendsTheFieldsUrlEncodedOnce) {
  TStringStream body;
  FClient.FormPost(Url("/echo"), {{"product", "Tabulon"}, {"msg", "a b&c=d/é"}}, &body, {200});
  const std::string& echo = body.DataString();
  EXPECT_NE(echo.find("POST /echo"), std::string::npos) << echo;
  EXPECT_NE(echo.find("application/x-www-form-urlencoded"), std::string::npos) << echo;
  // A blank becomes %20 and not "+", and é becomes its two UTF-8 bytes, %C3%A9. Encoding twice
  // would turn %20 into %2520 and fail the match.
  EXPECT_NE(echo.find("product=Tabulon&msg=a%20b%26c%3Dd%2F%C3%A9"), std::string::npos) << echo;
  // The form's type does not stay for the next request.
  EXPECT_EQ(FClient.Get(Url("/echo")).find("x-www-form-urlencoded"), std::string::npos);
}

TEST_F(HttpClient, MultipartPostSendsFieldsAndFileParts) {
  TTempDir dir;
  // The explicit length keeps the zero byte, which would otherwise end the string: 2 + 4 + 1 + 5 =
  // 12 bytes.
  WriteWholeFile(dir.File("shot.jpg"), std::string("\xFF\xD8jpeg\0bytes", 12));
  TStringStream body;
  FClient.MultipartPost(Url("/echo"), {{"app_name", "Tabulon"}, {"msg", "line 1\r\nline 2"}},
                        {{"screenshot", dir.File("shot.jpg"), "image/jpeg"}}, &body, {200});
  const std::string& echo = body.DataString();
  EXPECT_NE(echo.find("multipart/form-data; boundary="), std::string::npos) << echo;
  EXPECT_NE(echo.find("name=\"app_name\"\r\n\r\nTabulon\r\n"), std::string::npos) << echo;
  // Unlike in the URL-encoded form, a line break inside a field travels as it is.
  EXPECT_NE(echo.find("name=\"msg\"\r\n\r\nline 1\r\nline 2\r\n"), std::string::npos) << echo;
  // The part carries the file's base name, not its path, and the content must pass the zero byte
  // unharmed.
  EXPECT_NE(echo.find("name=\"screenshot\"; filename=\"shot.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
                      std::string("\xFF\xD8jpeg\0bytes", 12)),
            std::string::npos)
      << echo;
  // A file that cannot be read fails the call with its name in the message, rather than sending an
  // empty part.
  EXPECT_NE(ErrorOf([&] { FClient.MultipartPost(Url("/echo"), {}, {{"f", dir.File("missing"), ""}}, nullptr, {200}); })
                .find("missing"),
            std::string::npos);
}

TEST_F(HttpClient, TerminateEndsTheRunningRequest) {
  TTerminatingTarget target(FClient);
  EXPECT_THROW(FClient.HTTPMethod("GET", Url("/slow/slow.csv"), &target, {200}), EHttpAborted);
  // The first write is still stored, so the target need not be empty, but it must stay far below
  // the 4000 bytes of the file.
  EXPECT_LE(target.DataString().size(), 100u);
  // The next request runs again.
  EXPECT_EQ(FClient.Get(Url("/file/data.csv")), "a,b\r\n1,2\r\n");
}

TEST_F(HttpClient, AFailingTargetFailsTheRequest) {
  TFailingTarget target;
  // Compares the whole message: the target's own exception must come out of HTTPMethod without
  // added text.
  EXPECT_EQ(ErrorOf([&] { FClient.HTTPMethod("GET", Url("/file/data.csv"), &target, {200}); }),
            "No space left on device");
}

TEST_F(HttpClient, TransferFailuresNameTheirCause) {
  const std::string refused = ErrorOf([&] {
    FClient.Get("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x");
  });
  EXPECT_NE(refused.find("connect"), std::string::npos) << refused;
  TStringStream body;
  try {
    FClient.HTTPMethod("GET", Url("/cut/slow.csv"), &body, {200});
    FAIL() << "no exception";
  } catch (const EHttpClient& e) {
    // Zero sets a broken transfer apart from a refused status, which carries its number, as 404
    // does above.
    EXPECT_EQ(e.StatusCode, 0);
    EXPECT_NE(std::string(e.what()).find("bytes remaining"), std::string::npos) << e.what();
  }
}

TEST_F(HttpClient, TimeLimitsEndSlowAndStalledTransfers) {
  FClient.TimeoutMs = 500;
  std::string error = ErrorOf([&] { FClient.Get(Url("/slow/slow.csv")); });
  EXPECT_NE(error.find("Timeout"), std::string::npos) << error;
  // Zero lifts the total limit. Left at 500 ms, it would fire before the one-second low-speed
  // limit and hide the error expected next.
  FClient.TimeoutMs = 0;
  FClient.LowSpeedTimeSec = 1;
  error = ErrorOf([&] { FClient.Get(Url("/stall/slow.csv")); });
  EXPECT_NE(error.find("too slow"), std::string::npos) << error;
}

TEST(HttpsClient, VerifiesTheServerCertificate) {
  TTempDir dir;
  WriteWholeFile(dir.File("data.csv"), "x\r\n");
  const std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                           "subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
  TTestHttpServer server(dir.Path(), cert, key);
  THttpClient client;
  const std::string error = ErrorOf([&] { client.Get(server.Url("/file/data.csv")); });
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  // The certificate is its own issuer, so naming it as the CA file is enough. The same client then
  // succeeds, which shows that the setting is read for each request and that only the missing
  // trust failed the first one.
  client.CAFile = cert;
  EXPECT_EQ(client.Get(server.Url("/file/data.csv")), "x\r\n");
}
