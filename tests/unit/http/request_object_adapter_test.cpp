// RequestObjectClient over the libcurl request object, against a loopback HTTPS server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "http/request_object_client.h"
#include "platform/curl/curl_request_object.h"
#include "text/codepage.h"
#include "unit/http/adapter_settings.h"

namespace vt {
namespace {

using test::CannedReply;
using test::HttpsFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh loopback HTTPS server and a request-object factory that trusts the shared
// test CA, with the small body cap and short time-outs.
class RequestObjectAdapter : public ::testing::Test {
  protected:
    HttpsFixture server;
    CurlRequestObjectFactory platform{test::TestSettings()};
};

TEST_F(RequestObjectAdapter, FormPostArrivesAsSentAndTheAnswerComesBack) {
    // Two Set-Cookie headers with different letter case: both must reach responseHeaders and the
    // cookie outputs.
    server.Reply("/rest/2.0/ocr/v1/accurate_basic", {200,
                                                     {{"Content-Type", "application/json"},
                                                      {"Set-Cookie", "sid=abc; Path=/; HttpOnly"},
                                                      {"set-cookie", "lang=zh"}},
                                                     "{\"words_result\":[]}"});
    const Text url = server.Url("/rest/2.0/ocr/v1/accurate_basic?access_token=t&deviceId=d");
    Text cookies = "old=1; sid=stale";
    Text responseCookies;
    Text headers;
    Text responseHeaders;
    int status = 0;

    // Method 1 posts the text body; cookies is read and rewritten, and responseCookies,
    // responseHeaders and status are filled from the answer.
    const Bytes result = RequestObjectClient(platform, url, 1, "image=a%2Bb", cookies,
                                             responseCookies, headers, responseHeaders, status);

    EXPECT_EQ(ToString(result), "{\"words_result\":[]}");
    EXPECT_EQ(status, 200);
    EXPECT_THAT(responseHeaders, ::testing::HasSubstr("Set-Cookie: sid=abc; Path=/; HttpOnly"));
    EXPECT_THAT(responseHeaders, ::testing::HasSubstr("Set-Cookie: lang=zh"));
    // Unlike InetClient's, these response headers carry no status line; the status comes back in
    // its own output.
    EXPECT_THAT(responseHeaders, ::testing::Not(::testing::HasSubstr("HTTP/1.1")));
    // responseCookies joins the name=value pairs with a bare semicolon, in the order they arrived.
    EXPECT_EQ(responseCookies, "sid=abc;lang=zh");
    // The in-out cookies now list the answer's cookies first, with sid's stale value replaced,
    // then the old ones the answer did not name, joined by "; ".
    EXPECT_EQ(cookies, "sid=abc; lang=zh; old=1");

    ASSERT_EQ(server.Requests().size(), 1u);
    const test::ReceivedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/rest/2.0/ocr/v1/accurate_basic?access_token=t&deviceId=d");
    EXPECT_EQ(request.body, "image=a%2Bb");
    EXPECT_EQ(request.Value("Accept"), "*/*");
    EXPECT_EQ(request.Value("Referer"), url);
    EXPECT_EQ(request.Value("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.Value("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_THAT(request.Values("Content-Type"), ElementsAre("application/x-www-form-urlencoded"));
    // The request carried the caller's cookies exactly as they were before the call, stale sid
    // included.
    EXPECT_THAT(request.Values("Cookie"), ElementsAre("old=1; sid=stale"));
    EXPECT_THAT(request.Values("Expect"), IsEmpty());
}

TEST_F(RequestObjectAdapter, CallerHeadersGoOutBesideTheCookieHeader) {
    server.Reply("/h", {200, {}, "ok"});
    Text cookies = "a=1";
    Text headers = "Cookie: own=2\r\nUser-Agent: Mine/1.0";

    RequestObjectClient(platform, server.Url("/h"), 0, {}, cookies, {}, headers);

    const test::ReceivedRequest request = server.Requests().at(0);
    EXPECT_EQ(request.method, "GET");
    // A Cookie line among the caller headers goes out as a second Cookie header after the one
    // built from cookies, not merged into it.
    EXPECT_THAT(request.Values("Cookie"), ElementsAre("a=1", "own=2"));
    EXPECT_THAT(request.Values("User-Agent"), ElementsAre("Mine/1.0"));
}

TEST_F(RequestObjectAdapter, TextBodyGoesOutAsUtf8AndBytesUnchanged) {
    server.Reply("/b", {200, {}, "ok"});
    // The text body is given in code page 936 and must arrive converted to UTF-8.
    RequestObjectClient(platform, server.Url("/b"), 1, Utf8ToCp936("文字=1"));
    const std::string binary = test::BinaryBody(3000);
    // When a byte body is given, the text body "ignored" is not sent, and the 3000 binary bytes,
    // zeros included, arrive unchanged.
    RequestObjectClient(platform, server.Url("/b"), 1, "ignored", {}, {}, {}, {}, {}, false,
                        ToBytes(binary));

    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].body, "文字=1");
    EXPECT_EQ(server.Requests()[1].body, binary);
}

TEST_F(RequestObjectAdapter, EmptyPostBodyIsSentAsEmpty) {
    server.Reply("/empty", {200, {}, "ok"});
    EXPECT_EQ(ToString(RequestObjectClient(platform, server.Url("/empty"), 1)), "ok");
    const test::ReceivedRequest request = server.Requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "");
    // Content-Length 0 shows that the POST carries an explicitly empty body.
    EXPECT_EQ(request.Value("Content-Length"), "0");
}

TEST_F(RequestObjectAdapter, LongBinaryBodyAndErrorStatus) {
    // 200 KiB stays under the 256 KiB cap, so the whole body must come back.
    const std::string big = test::BinaryBody(200 * 1024);
    server.Reply("/big", {200, {{"Content-Type", "application/octet-stream"}}, big});
    server.Reply("/broken", {500, {}, "{\"error\":\"internal\"}"});
    int status = 0;

    EXPECT_EQ(ToString(RequestObjectClient(platform, server.Url("/big"))), big);
    // An error status still returns its body, and status is set to 500.
    EXPECT_EQ(ToString(RequestObjectClient(platform, server.Url("/broken"), 0, {}, {}, {}, {}, {},
                                           status)),
              "{\"error\":\"internal\"}");
    EXPECT_EQ(status, 500);
}

TEST_F(RequestObjectAdapter, RedirectsFollowUnlessSwitchedOff) {
    server.Reply("/old", {302, {{"Location", "/new"}, {"X-Hop", "1"}}, "moved"});
    server.Reply("/new", {200, {{"X-Final", "1"}}, "arrived"});
    int status = 0;
    Text responseHeaders;

    EXPECT_EQ(ToString(RequestObjectClient(platform, server.Url("/old"), 0, {}, {}, {}, {},
                                           responseHeaders, status)),
              "arrived");
    EXPECT_EQ(status, 200);
    EXPECT_THAT(responseHeaders, ::testing::HasSubstr("X-Final: 1"));
    // With the redirect followed, responseHeaders holds only the final hop: X-Final is there, but
    // the 302's X-Hop is not.
    EXPECT_THAT(responseHeaders, ::testing::Not(::testing::HasSubstr("X-Hop")));

    // The true argument stops at the first answer, giving its body, status 302 and its Location.
    EXPECT_EQ(ToString(RequestObjectClient(platform, server.Url("/old"), 0, {}, {}, {}, {},
                                           responseHeaders, status, true)),
              "moved");
    EXPECT_EQ(status, 302);
    EXPECT_THAT(responseHeaders, ::testing::HasSubstr("Location: /new"));
}

// The caller posts to one fixed address: a redirect elsewhere, or down from https to http, fails
// the request like any other failure, and the other server never sees it.
TEST_F(RequestObjectAdapter, RedirectsOffTheServerAreRefused) {
    HttpsFixture plain{test::PlainHttp{}};
    HttpsFixture otherPort;
    // A plain HTTP server and a second HTTPS server on another port can each answer /new, so any
    // followed redirect would show up in their records.
    for (HttpsFixture* target : {&plain, &otherPort}) target->Reply("/new", {200, {}, "arrived"});
    server.Reply("/new", {200, {}, "arrived"});
    const struct {
        const char* what;
        std::string location;
    } cases[] = {
        {"down to plain http", plain.Url("/new")},
        {"to another host", "https://localhost:" + std::to_string(server.Port()) + "/new"},
        {"to another port", otherPort.Url("/new")},
        {"to another scheme", "file:///etc/passwd"},
    };
    for (const auto& c : cases) {
        // /moved is registered afresh with each case's Location before the POST to it.
        server.Reply("/moved", {302, {{"Location", c.location}}, "moved"});
        // Status is preset to -1 so that the test shows a refused redirect resets it to 0.
        int status = -1;
        EXPECT_TRUE(RequestObjectClient(platform, server.Url("/moved"), 1, "image=x", {}, {}, {},
                                        {}, status)
                        .empty())
            << c.what;
        EXPECT_EQ(status, 0) << c.what;
    }
    EXPECT_THAT(plain.Requests(), IsEmpty());
    EXPECT_THAT(otherPort.Requests(), IsEmpty());
    // Only /moved reaches the main server; even the localhost case, which names this same server,
    // is not followed.
    for (const test::ReceivedRequest& request : server.Requests()) {
        EXPECT_EQ(request.target, "/moved");
    }
}

// A server that falls silent is left once the limit has passed since the last byte received or
// sent, whether or not a large upload went before.
TEST_F(RequestObjectAdapter, StalledServerIsLeftAtTheLimitAfterTheLastByte) {
    server.Reply("/hang", {.mode = CannedReply::Mode::kHang});
    // The limit is passed in seconds as the last argument below; the POST case first uploads 8 <<
    // 20 = 8,388,608 bytes.
    constexpr int kLimitSeconds = 1;
    const struct {
        const char* what;
        int method;
        std::string body;
    } cases[] = {
        {"GET", 0, ""},
        {"POST after a large upload", 1, test::BinaryBody(8 << 20)},
    };
    for (const auto& c : cases) {
        int status = -1;
        Text responseHeaders = "old";
        const auto start = std::chrono::steady_clock::now();

        const Bytes result =
            RequestObjectClient(platform, server.Url("/hang"), c.method, {}, {}, {}, {},
                                responseHeaders, status, false, ToBytes(c.body), {}, kLimitSeconds);

        // The run must take at least the limit and less than one and a half times it; for example,
        // 1.2 s against the 1 s limit passes.
        const double ratio =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            kLimitSeconds;
        EXPECT_TRUE(result.empty()) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_EQ(responseHeaders, "") << c.what;
        EXPECT_GE(ratio, 1.0) << c.what;
        EXPECT_LT(ratio, 1.5) << c.what;
    }
}

TEST_F(RequestObjectAdapter, SlowButSteadyBodyOutlastsTheTimeout) {
    const std::string body = test::BinaryBody(5000);
    // 5000 bytes arrive in five chunked pieces 400 ms apart, about 1.6 s in all and past the 1 s
    // limit, yet no silence reaches the limit, so the body must arrive whole.
    server.Reply("/slow", {.body = body,
                           .mode = CannedReply::Mode::kSlowStream,
                           .chunks = 5,
                           .chunkDelay = std::chrono::milliseconds(400)});
    EXPECT_EQ(ToString(RequestObjectClient(platform, server.Url("/slow"), 0, {}, {}, {}, {}, {}, {},
                                           false, {}, {}, 1)),
              body);
}

TEST_F(RequestObjectAdapter, BodyBeyondTheCapFailsTheExchange) {
    // Exactly the cap is allowed and one byte more is not: 262,145 bytes fail with status 0, while
    // 262,144 come back whole.
    server.Reply("/huge",
                 {.mode = CannedReply::Mode::kOversize, .oversizeBytes = test::kTestBodyCap + 1});
    server.Reply("/full",
                 {.mode = CannedReply::Mode::kOversize, .oversizeBytes = test::kTestBodyCap});
    int status = -1;

    EXPECT_TRUE(
        RequestObjectClient(platform, server.Url("/huge"), 0, {}, {}, {}, {}, {}, status).empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RequestObjectClient(platform, server.Url("/full")).size(), test::kTestBodyCap);
}

TEST_F(RequestObjectAdapter, UnreachableAndUntrustedServersGiveNothing) {
    int status = -1;
    // Nothing listens on the closed port, so the connection is refused and status falls to 0.
    EXPECT_TRUE(RequestObjectClient(platform,
                                    "https://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/",
                                    0, {}, {}, {}, {}, {}, status)
                    .empty());
    EXPECT_EQ(status, 0);

    server.Reply("/secret", {200, {}, "secret"});
    // The proxy is on a closed port, so routing through it fails before anything reaches the
    // server.
    const Text deadProxy = "127.0.0.1:" + std::to_string(test::ClosedPort());
    EXPECT_TRUE(RequestObjectClient(platform, server.Url("/secret"), 0, {}, {}, {}, {}, {}, status,
                                    false, {}, deadProxy)
                    .empty());

    test::TestCertificates otherCa;
    CurlRequestObjectFactory distrusting(test::TestSettings(otherCa));
    // The POST carries a token and cookies, yet nothing may reach the server when its certificate
    // is from another CA.
    Text cookies = "a=1";
    EXPECT_TRUE(RequestObjectClient(distrusting, server.Url("/secret"), 1, "token", cookies, {}, {},
                                    {}, status)
                    .empty());
    EXPECT_EQ(status, 0);
    EXPECT_THAT(server.Requests(), IsEmpty());  // nothing was sent over the untrusted link
}

// After a failed exchange the object tells why: the program heals or explains each cause apart.
TEST_F(RequestObjectAdapter, FailedExchangesSayWhy) {
    server.Reply("/hang", {.mode = CannedReply::Mode::kHang});
    // A plain HTTP server, so that a TLS handshake meets a peer without TLS.
    HttpsFixture plain{test::PlainHttp{}};
    test::TestCertificates otherCa;
    CurlRequestObjectFactory distrusting(test::TestSettings(otherCa));
    const struct {
        const char* what;
        RequestObjectFactory& factory;
        std::string url;
        RequestFailure failure;
    } cases[] = {
        {"an answer, even 404", platform, server.Url("/none"), RequestFailure::kNone},
        {"nothing listens", platform, "https://127.0.0.1:" + std::to_string(test::ClosedPort()),
         RequestFailure::kRefused},
        {"another CA's certificate", distrusting, server.Url("/"), RequestFailure::kUntrusted},
        {"a peer without TLS", platform, "https://127.0.0.1:" + std::to_string(plain.Port()),
         RequestFailure::kBroken},
        {"a silent server", platform, server.Url("/hang"), RequestFailure::kTimeout},
    };
    for (const auto& c : cases) {
        // Each case makes its own object and hands it to the client as the last argument, so
        // Failure can be read from it after the call.
        const std::unique_ptr<RequestObject> object = c.factory.Create();
        // The 1 is the one-second stall limit, which makes the silent-server case end as kTimeout.
        RequestObjectClient(c.factory, c.url, 0, {}, {}, {}, {}, {}, {}, false, {}, {}, 1, {}, {},
                            std::nullopt, object.get());
        // A 404 is still an answer, so it reports kNone; refusal, an untrusted certificate, a peer
        // without TLS and silence each report their own cause.
        EXPECT_EQ(object->Failure(), c.failure) << c.what;
    }
}

}  // namespace
}  // namespace vt
