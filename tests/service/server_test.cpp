// The real veltrace-ocrd over HTTPS: tokens, recognition of rendered text, errors, limits,
// concurrency, time-outs, the log and a clean stop.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "codecs/text_between.h"
#include "service/https_client.h"
#include "service/service_process.h"
#include "service/service_requests.h"
#include "service/slow_client.h"
#include "service/test_images.h"
#include "service/text_images.h"

namespace vt::ocrd::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInvalidTokenAnswer =
    "{\"error_code\":110,\"error_msg\":\"Access token invalid or no longer valid\"}";
// The 1 MiB body limit handed to the shared service, so that tests can build bodies just over it.
constexpr std::size_t kMaxBody = 1 << 20;
// This is passed as --io-timeout in whole seconds, and the slow-client test waits for it plus a
// margin.
constexpr auto kIoTimeout = 2s;

// One service process and one certificate folder are shared by every test in the suite. They are
// created on the heap in SetUpTestSuite and freed in TearDownTestSuite, so each test must leave
// the service running and usable.
class ServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        certs_ = new CertificateDirectory;
        service_ =
            new ServiceProcess(*certs_, {"--threads", "2", "--max-body", std::to_string(kMaxBody),
                                         "--io-timeout", std::to_string(kIoTimeout.count())});
    }
    static void TearDownTestSuite() {
        // A SIGTERM stop must exit with 0, and the service's log is printed when it does not.
        EXPECT_EQ(service_->Stop(SIGTERM), 0) << service_->Log();
        // The process is deleted only after Stop, and before the certificate folder it was started
        // with.
        delete service_;
        delete certs_;
    }

    static Reply Get(const std::string& target) {
        return test::Get(service_->port(), certs_->CaFile(), target);
    }
    static Reply Post(const std::string& target, const std::string& body, bool chunked = false) {
        return test::Post(service_->port(), certs_->CaFile(), target, body, chunked);
    }
    // Asks for a token with kPair1 and extracts the token from the answer body.
    static std::string NewToken() { return TokenIn(Get(TokenTarget(kPair1)).body); }

    static CertificateDirectory* certs_;
    static ServiceProcess* service_;
};

CertificateDirectory* ServiceTest::certs_ = nullptr;
ServiceProcess* ServiceTest::service_ = nullptr;

TEST_F(ServiceTest, TokenEndpointIssuesTokensToTheBuiltInClientsOnly) {
    struct Case {
        const char* name;
        bool post;
        std::string parameters;
        long status;
        std::string answer;  // empty: a token answer
    };
    const std::string unknownClient =
        R"({"error":"invalid_client","error_description":"unknown client id"})";
    const std::string badSecret =
        R"({"error":"invalid_client","error_description":"Client authentication failed"})";
    const std::string badGrant =
        R"({"error":"unsupported_grant_type","error_description":"The authorization grant type is not supported"})";
    const std::string tooLarge =
        R"({"error":"invalid_request","error_description":"request body too large or incomplete"})";
    // A 100 KB posted body is refused as too large even though it is below kMaxBody, so the token
    // endpoint has a smaller body limit of its own.
    const Case cases[] = {
        {"pair 1", false, std::string("grant_type=client_credentials&") + kPair1, 200, ""},
        {"pair 2", false, std::string("grant_type=client_credentials&") + kPair2, 200, ""},
        {"pair 1 posted", true, std::string("grant_type=client_credentials&") + kPair1, 200, ""},
        {"wrong secret", false,
         "grant_type=client_credentials&client_id=Qm4TvLp8RxK2nHc7WsY3bJfA&client_secret="
         "Yp3NqV8tKc2LwR6zBm9HsJ4xDf7GuT5e",
         401, badSecret},
        {"no secret", true, "grant_type=client_credentials&client_id=Hb7KpQ2wZr5TnL9vXc3MdF6s", 401,
         badSecret},
        {"unknown client", false,
         "grant_type=client_credentials&client_id=AAAAAAAAAAAAAAAAAAAAAAAA&client_secret=x", 401,
         unknownClient},
        {"other grant", false, std::string("grant_type=password&") + kPair1, 400, badGrant},
        {"no grant", true, kPair1, 400, badGrant},
        {"posted with a 100 KB body", true,
         std::string("grant_type=client_credentials&") + kPair1 +
             "&pad=" + std::string(100000, 'a'),
         400, tooLarge},
    };
    // The token answer must match field by field and in this order. The access token has a
    // 64-hex-digit tail that the refresh token lacks, and expires_in is 2592000 seconds, which is
    // thirty days.
    const std::regex tokenAnswer(
        R"(^\{"refresh_token":"25\.[0-9a-f]{32}\.315360000\.[0-9]+-[12]","expires_in":2592000,)"
        R"("session_key":"[0-9a-f]{32}","access_token":"24\.[0-9a-f]{32}\.2592000\.[0-9]+-[12]\.[0-9a-f]{64}",)"
        R"("scope":"[^"]+","session_secret":"[0-9a-f]{32}"\}$)");
    for (const Case& c : cases) {
        Reply reply = c.post ? Post("/oauth/2.0/token", c.parameters)
                             : Get("/oauth/2.0/token?" + c.parameters);
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (!c.answer.empty()) {
            EXPECT_EQ(reply.body, c.answer) << c.name;
            continue;
        }
        EXPECT_TRUE(std::regex_match(reply.body, tokenAnswer)) << c.name << ": " << reply.body;
        // The token works: a request without an image is refused for that, not for the token.
        Reply check = Post(RecognitionTarget(TokenIn(reply.body)), "detect_direction=true");
        // 216101 is the code that the "no image" case of BadInputGetsItsErrorCode expects, so
        // reaching it means the token itself was accepted.
        EXPECT_EQ(ErrorCodeOf(check.body), 216101) << c.name << ": " << check.body;
    }
}

// Each case renders lines of text, encodes the image and posts it. It then needs at least 95%
// character accuracy and exactly one recognised word entry per line.
TEST_F(ServiceTest, RecognisesRenderedTextLineByLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int pixelSize;
        QRgb ink, paper;
        Encoding encoding;
    };
    const Case cases[] = {
        {"Chinese",
         {"识别屏幕上的文字并复制到剪贴板", "本地服务使用引擎进行识别", "请在周三之前提交测试结果"},
         16,
         0x000000,
         0xFFFFFF,
         Encoding::Png},
        {"English",
         {"The quick brown fox jumps over the lazy dog", "Recognition latency below 300 ms",
          "Open issues: clipboard bitmap format"},
         15,
         0x202020,
         0xF3F3F3,
         Encoding::Jpeg},
        {"mixed, as a capture",
         {"会议纪要 Meeting notes 2024", "下载地址 Download page", "版本 Version 5.3 已发布"},
         16,
         0x000000,
         0xFFFFFF,
         Encoding::CaptureBmp},
        {"orange on blue, as a capture",
         {"彩色背景上的彩色文字", "Orange text on a blue background"},
         16,
         0xF08C1E,
         0x1E4FA0,
         Encoding::CaptureBmp},
        {"light on dark",
         {"深色背景上的浅色文字", "Light text on a dark background", "终端窗口 terminal"},
         15,
         0xE0E0E0,
         0x1E1E1E,
         Encoding::Png},
    };
    const std::string target = RecognitionTarget(NewToken());
    for (const Case& c : cases) {
        Bytes image = Encode(RenderText(c.lines, c.pixelSize, c.ink, c.paper), c.encoding);
        Reply reply = Post(target, ImageBody(image));
        ASSERT_EQ(reply.status, 200) << c.name;
        std::vector<std::string> words = WordsOf(reply.body);
        double accuracy = CharacterAccuracy(c.lines, words);
        EXPECT_GE(accuracy, 0.95) << c.name << ": " << reply.body;
        // Words come back one per line, so a merged or split line fails here even when the
        // accuracy is high enough.
        EXPECT_EQ(words.size(), c.lines.size()) << c.name << ": " << reply.body;
        // The accuracy is printed for reading in the test output; it is not an assertion.
        std::printf("[ accuracy ] %s: %.3f\n", c.name, accuracy);
    }
}

// Every bad, forged, wrong-kind or missing token gets HTTP 200 carrying the exact invalid-token
// body, never an HTTP error status.
TEST_F(ServiceTest, UnknownTokensGetTheExactInvalidTokenAnswer) {
    const std::string body =
        ImageBody(Encode(RenderText({"text"}, 16, 0, 0xFFFFFF), Encoding::Png));
    std::string refresh = Get(TokenTarget(kPair2)).body;
    // A real refresh token is cut out of an answer to show that it is refused where an access
    // token is expected.
    refresh = TextBetween(refresh, "\"refresh_token\":\"", "\"");
    for (const std::string& target : {
             RecognitionTarget(""),
             RecognitionTarget("24.0123456789abcdef0123456789abcdef.2592000.1700000000-1"),
             RecognitionTarget("24.0123456789abcdef0123456789abcdef.2592000.1700000000-1." +
                               std::string(64, '0')),
             RecognitionTarget(refresh),
             RecognitionTarget(NewToken() + "0"),
             RecognitionTarget("%zz"),
             std::string("/rest/2.0/ocr/v1/accurate_basic"),
         }) {
        Reply reply = Post(target, body);
        EXPECT_EQ(reply.status, 200) << target;
        EXPECT_EQ(reply.body, kInvalidTokenAnswer) << target;
    }
}

// Faults in the request body come back as HTTP 200 with an error code. The cases run from form and
// parameter faults, through image decoding, to the size limits.
TEST_F(ServiceTest, BadInputGetsItsErrorCode) {
    Bytes jpeg = Encode(RenderText({"truncated"}, 16, 0, 0xFFFFFF), Encoding::Jpeg);
    Bytes tiny = Encode(QImage(1, 1, QImage::Format_RGB32), Encoding::Png);
    std::string fine = ImageBody(Encode(RenderText({"fine"}, 16, 0, 0xFFFFFF), Encoding::Png));
    struct Case {
        const char* name;
        std::string body;
        int code;
        bool chunked = false;
    };
    // The codes break down as follows. 216100 covers a malformed form, a bad switch value or a url
    // parameter. 216101 means no image, and 216200 an empty one. 216201 means data that does not
    // decode as an image. 216202 covers images too small or too large and bodies over kMaxBody,
    // whether chunked or not.
    const Case cases[] = {
        {"malformed form", "detect_direction=true&image=%G0", 216100},
        {"bad switch", "detect_direction=maybe&" + fine.substr(fine.find("image=")), 216100},
        {"url", "detect_direction=true&url=http%3A%2F%2F127.0.0.1%2Fa.png", 216100},
        {"no image", "detect_direction=true", 216101},
        {"empty image", "detect_direction=true&image=", 216200},
        {"garbage Base64", "detect_direction=true&image=%21%21%21%21", 216201},
        {"an address as the image", "detect_direction=true&image=http://127.0.0.1/a.png", 216201},
        {"not an image", ImageBody(ToBytes("plain text, no picture")), 216201},
        {"truncated JPEG", ImageBody(Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)), 216201},
        {"1x1 image", ImageBody(tiny), 216202},
        {"huge PNG header", ImageBody(PngHeaderOnly(100000, 100000)), 216202},
        {"body over the limit", fine + std::string(kMaxBody, 'A'), 216202},
        {"chunked body over the limit", fine + std::string(kMaxBody, 'A'), 216202, true},
    };
    const std::string target = RecognitionTarget(NewToken());
    for (const Case& c : cases) {
        Reply reply = Post(target, c.body, c.chunked);
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(ErrorCodeOf(reply.body), c.code) << c.name << ": " << reply.body;
    }
    // Still serving after all that.
    EXPECT_EQ(WordsOf(Post(target, fine).body), std::vector<std::string>{"fine"});
}

// Eight requests run at once against a service with two threads. Each reply must carry its own
// phrase, so the answers are never mixed between requests.
TEST_F(ServiceTest, AnswersConcurrentRequestsEachWithItsOwnText) {
    const std::vector<std::string> phrases = {
        "春天的花园里开满了鲜花", "早晨的咖啡已经凉了", "夏季运动会明天开幕",   "图书馆里非常安静",
        "秋天的落叶铺满小路",     "冬天的火车晚点了",   "雪山脚下有一座小村庄", "河上的石桥很古老"};
    const std::string target = RecognitionTarget(NewToken());
    std::vector<std::future<std::pair<std::vector<std::string>, Reply>>> replies;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        std::vector<std::string> lines = {phrases[i], "Request number " + std::to_string(i + 1)};
        // The lines and body are built before the thread starts and captured by value, so each
        // task owns its own copies.
        std::string body = ImageBody(Encode(RenderText(lines, 18, 0, 0xFFFFFF), Encoding::Png));
        // std::launch::async forces a real thread per request, so the requests overlap.
        replies.push_back(std::async(std::launch::async,
                                     [=] { return std::make_pair(lines, Post(target, body)); }));
    }
    for (auto& future : replies) {
        auto [lines, reply] = future.get();
        ASSERT_EQ(reply.status, 200) << lines[0];
        EXPECT_GE(CharacterAccuracy(lines, WordsOf(reply.body)), 0.95)
            << lines[0] << ": " << reply.body;
    }
}

// Requests written straight to one connection: how each is framed, which answers come back in
// which order, and when the service closes the connection (always saying so in the last answer).
TEST_F(ServiceTest, ExchangesOnOneConnection) {
    const std::string tokenQuery = std::string("grant_type=client_credentials&") + kPair1;
    auto request = [](const std::string& method, const std::string& target,
                      const std::string& fields = "", const std::string& body = "") {
        // The fields argument must end each field with CRLF; the extra CRLF after it closes the
        // head.
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n" + body;
    };
    auto withLength = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n";
    };
    const std::string token = request("GET", "/oauth/2.0/token?" + tokenQuery);
    const std::string other = request("GET", "/other");
    // The query is split into two chunks. The first has size 0x1e (30 bytes, the length of
    // "grant_type=client_credentials&") and carries a chunk extension. The second is kPair1 with
    // its length written in hex, followed by the last chunk and a trailer field.
    const std::string chunkedToken =
        request("POST", "/oauth/2.0/token", "Transfer-Encoding: chunked\r\n",
                "1e;part=1\r\ngrant_type=client_credentials&\r\n" +
                    (std::stringstream() << std::hex << std::strlen(kPair1)).str() + "\r\n" +
                    kPair1 + "\r\n0\r\nX-Trailer: 1\r\n\r\n");
    // This body is over the token endpoint's limit yet small enough to be read and thrown away,
    // which keeps the connection open.
    const std::string oversized = "grant_type=client_credentials&pad=" + std::string(200000, 'a');
    struct Case {
        const char* name;
        std::vector<std::string> parts;  // written one after another
        std::vector<int> statuses;       // of the answers, in order
        bool closed;
    };
    // closed means the service ended the connection after the listed answers. In the "client says
    // close" and HTTP/1.0 cases the second request therefore gets no answer.
    const Case cases[] = {
        {"two requests in one write", {token + other}, {200, 404}, false},
        {"100-continue before the body",
         {request("POST", "/oauth/2.0/token", withLength(tokenQuery) + "Expect: 100-continue\r\n"),
          tokenQuery + other},
         {100, 200, 404},
         false},
        {"chunked, with an extension and a trailer", {chunkedToken + other}, {200, 404}, false},
        {"broken chunk",
         {request("POST", "/oauth/2.0/token", "Transfer-Encoding: chunked\r\n", "zz\r\n")},
         {400},
         true},
        {"a body over the limit is read to its end",
         {request("POST", "/oauth/2.0/token", withLength(oversized), oversized) + other},
         {400, 404},
         false},
        {"a body far over the limit is not waited for",
         {request("POST", "/oauth/2.0/token", "Content-Length: 1000000000\r\n", "grant")},
         {400},
         true},
        {"a GET with a body",
         {request("GET", "/oauth/2.0/token?" + tokenQuery, "Content-Length: 3\r\n", "abc") + other},
         {200, 404},
         false},
        {"HEAD", {request("HEAD", "/oauth/2.0/token?" + tokenQuery) + other}, {200, 404}, false},
        {"the client says close",
         {request("GET", "/other", "Connection: close\r\n") + other},
         {404},
         true},
        {"HTTP/1.0", {"GET /other HTTP/1.0\r\n\r\n" + other}, {404}, true},
        {"many requests",
         {other + other + other + other + other + other},
         {404, 404, 404, 404, 404, 404},
         false},
        {"target too long", {request("GET", "/" + std::string(40000, 'a'))}, {414}, true},
        {"head too long",
         {request("GET", "/other", "X-Long: " + std::string(40000, 'a') + "\r\n")},
         {431},
         true},
    };
    // Statuses are gathered by scanning all received text for status lines, so an interim 100
    // Continue counts as well.
    const std::regex statusLine(R"(HTTP/1\.1 (\d{3}) )");
    for (const Case& c : cases) {
        SlowClient client(service_->port(), certs_->CaFile());
        ASSERT_TRUE(client.connected()) << c.name;
        std::string received;
        for (const std::string& part : c.parts) {
            ASSERT_TRUE(client.Send(part)) << c.name;
            // Each part waits for 300 ms of silence, so the 100-continue case receives the interim
            // answer before its body is sent.
            received += client.ReceiveUntilQuiet(300ms);
        }
        std::vector<int> statuses;
        for (std::sregex_iterator it(received.begin(), received.end(), statusLine), end; it != end;
             ++it) {
            statuses.push_back(std::stoi((*it)[1]));
        }
        EXPECT_EQ(statuses, c.statuses) << c.name << ":\n" << received;
        // received ends with <closed> exactly when the case expects the service to have closed the
        // connection.
        EXPECT_EQ(received.ends_with("<closed>"), c.closed) << c.name << ":\n" << received;
        // Only the last answer is searched for Connection: close. Every closing case must announce
        // the close there, and no open case may.
        std::size_t lastAnswer = received.rfind("HTTP/1.1 ");
        bool saysClose = received.find("Connection: close\r\n", lastAnswer) != std::string::npos;
        EXPECT_EQ(saysClose, c.closed) << c.name << ":\n" << received;
        // A HEAD answer carries no body, so the token text must not appear in it.
        if (std::string(c.name) == "HEAD") {
            EXPECT_EQ(received.find("access_token"), std::string::npos) << received;
        }
    }
}

// The program's HTTP layer may keep a connection for the next request, as libcurl does.
TEST_F(ServiceTest, OneLibcurlHandleUsesItsConnectionAgain) {
    const std::string target = RecognitionTarget(NewToken());
    const std::string fine =
        ImageBody(Encode(RenderText({"again"}, 16, 0, 0xFFFFFF), Encoding::Png));
    HttpsSession session(service_->port(), certs_->CaFile());
    // The requests run while the array is being initialised, in the order listed, because braced
    // initialisers are evaluated left to right.
    struct Step {
        const char* name;
        Reply reply;
        long status;
        // The number of new connections the request opened; after the first step, any value other
        // than 0 means the connection was not reused.
        long connects;
    };
    // Over a megabyte, libcurl asks for 100-continue; the body over the limit is read and thrown
    // away, so the connection goes on.
    const Step steps[] = {
        {"token", session.Get(TokenTarget(kPair1)), 200, 1},
        {"recognition", session.Post(target, fine), 200, 0},
        {"body over the limit", session.Post(target, fine + std::string(kMaxBody, 'A')), 200, 0},
        {"unknown path", session.Get("/no/such/path"), 404, 0},
        {"token again", session.Get(TokenTarget(kPair2)), 200, 0},
        {"recognition again", session.Post(target, fine), 200, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.reply.status, step.status) << step.name << ": " << step.reply.body;
        EXPECT_EQ(step.reply.connects, step.connects) << step.name;
    }
    EXPECT_EQ(WordsOf(steps[1].reply.body), std::vector<std::string>{"again"});
    EXPECT_EQ(ErrorCodeOf(steps[2].reply.body), 216202);
}

// Silent ones at the time-out; ones that send a byte now and then when the head is not complete
// within the time-out, or when the body comes slower than the lowest rate allowed.
TEST_F(ServiceTest, SilentAndTricklingClientsAreDroppedAtTheTimeOutWhileOthersAreServed) {
    const std::string post = "POST /rest/2.0/ocr/v1/accurate_basic HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* name;
        bool tls;
        std::string partialRequest;
        std::string trickle;  // sent a byte at a time
    };
    const Case cases[] = {
        {"no TLS handshake", false, "", ""},
        {"half the headers", true, post, ""},
        {"half the body", true,
         post + "Content-Length: 1000\r\n\r\ndetect_direction=true&image=", ""},
        {"headers a byte at a time", true, post + "X-Slow: ", std::string(1000, 'a')},
        {"body a byte at a time", true, post + "Content-Length: 100000\r\n\r\n",
         std::string(1000, 'a')},
    };
    // For each kind of stalled client, another request is still served at once. The service must
    // then end the stalled connection within the time-out plus ten seconds.
    for (const Case& c : cases) {
        // An empty CA file means no TLS is used, so the first case never completes a handshake.
        SlowClient slow(service_->port(), c.tls ? certs_->CaFile() : "", c.partialRequest);
        // Trickle sends one byte every 100 ms, so 1000 bytes would take 100 s, far past the
        // time-out. The service has to cut the client off for being too slow, not for being
        // silent.
        slow.Trickle(c.trickle, 100ms);
        ASSERT_TRUE(slow.connected()) << c.name;
        EXPECT_EQ(Get(TokenTarget(kPair1)).status, 200) << c.name;
        // The connection must not have ended already, so that the drop comes from the time-out and
        // not from the other request.
        EXPECT_FALSE(slow.EndedByServiceWithin(0s)) << c.name;
        EXPECT_TRUE(slow.EndedByServiceWithin(kIoTimeout + 10s)) << c.name;
    }
}

// Bodies take the body budget (two of the largest) as their bytes come. One that finds it held by
// unfinished bodies is read to its end and answered at once: bodies never wait for each other.
TEST_F(ServiceTest, ABodyThatFindsTheBudgetHeldIsAnsweredNotHeld) {
    // Each holder sends a head announcing kMaxBody bytes, then 90% of them, and stalls. Together
    // the two holders take 1.8 of the 2 × kMaxBody budget.
    const std::string target = RecognitionTarget(NewToken());
    const std::string head = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                             std::to_string(kMaxBody) + "\r\n\r\n";
    // large is 80% of kMaxBody, which is under the per-body limit but more than the 20% of the
    // budget that is left.
    const std::string large = "detect_direction=true&image=" + std::string(kMaxBody * 4 / 5, 'A');
    auto holder = [&] {
        return std::make_unique<SlowClient>(service_->port(), certs_->CaFile(),
                                            head + std::string(kMaxBody * 9 / 10, 'A'));
    };
    auto first = holder(), second = holder();
    ASSERT_TRUE(first->connected() && second->connected());
    std::this_thread::sleep_for(300ms);  // both bodies taken in
    Reply busy = Post(target, large);
    EXPECT_EQ(busy.status, 200);
    // 282000 is the answer to a body that found the budget held, and it comes at once instead of
    // waiting.
    EXPECT_EQ(ErrorCodeOf(busy.body), 282000) << busy.body;
    first.reset();
    second.reset();
    // Read in full once the service has seen both connections close.
    int code = 282000;
    // The loop retries up to 50 times, because the budget is freed only once the service notices
    // that both holders have closed. After that, 216201 shows that the body of 'A's was read in
    // full and failed to decode.
    for (int i = 0; i < 50 && code == 282000; ++i) code = ErrorCodeOf(Post(target, large).body);
    EXPECT_EQ(code, 216201);
}

// The log must hold one line per request, giving the method, the path without its query, the
// status and the milliseconds taken. No token, client secret or access_token name may appear in
// it.
TEST_F(ServiceTest, LogsOneLinePerRequestWithoutTokensOrSecrets) {
    std::string token = NewToken();
    Post(RecognitionTarget(token), "detect_direction=true");
    Get("/no/such/path");
    // LogWith waits up to 10 s until the last request's line appears in the log.
    std::string log = service_->LogWith("GET /no/such/path 404 ", 10s);
    EXPECT_NE(log.find("GET /oauth/2.0/token 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /rest/2.0/ocr/v1/accurate_basic 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /no/such/path 404 "), std::string::npos) << log;
    for (const char* secret : {token.c_str(), "Zt5uNw2QeLr9Hk3VbP7mXc4JsD8yGa6F",
                               "Yp3NqV8tKc2LwR6zBm9HsJ4xDf7GuT5e", "access_token"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Every line must have this form; "- -" is accepted where no method and path are logged.
    const std::regex line(R"(((GET|POST|HEAD) /\S*|- -) \d{3} \d+ ms)");
    std::istringstream lines(log);
    for (std::string entry; std::getline(lines, entry);) {
        EXPECT_TRUE(std::regex_match(entry, line)) << entry;
    }
}

// A second process told to use the shared service's port must exit with status 1, and the first
// service must keep serving.
TEST_F(ServiceTest, ASecondServiceOnTheSamePortGivesUp) {
    std::string command = std::string(VELTRACE_OCRD) + " --quiet --threads 1 --port " +
                          std::to_string(service_->port()) + " --cert " + certs_->path() +
                          "/server.pem --key " + certs_->path() + "/server.key >/dev/null 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(Get(TokenTarget(kPair1)).status, 200);
}

// A models folder without the model files makes the service exit with status 3. It must name a
// missing file and the fetch script on stderr.
TEST(ServiceModels, MissingModelsEndTheServiceWithAClearMessage) {
    CertificateDirectory certs;
    std::string log = certs.path() + "/missing-models.log";
    std::string command = std::string(VELTRACE_OCRD) + " --port 0 --models " + certs.path() +
                          " --cert " + certs.path() + "/server.pem --key " + certs.path() +
                          "/server.key >/dev/null 2>" + log;
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    std::ifstream in(log);
    std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("OCR models missing in " + certs.path() + ": text-detector.onnx"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("scripts/fetch-models.sh"), std::string::npos) << message;
}

// A restarted service that uses the same key file accepts a token issued before the restart. A
// service with another key refuses that token, and a token changed by one bit fails.
TEST(ServiceRestart, TokensOutliveTheServiceThatIssuedThemWhenSignedWithTheSameKey) {
    CertificateDirectory certs;
    const std::vector<std::string> args = {"--threads", "1", "--quiet"};
    std::string token;
    {
        ServiceProcess first(certs, args);
        token = TokenIn(Get(first.port(), certs.CaFile(), TokenTarget(kPair2)).body);
        ASSERT_FALSE(token.empty());
        EXPECT_EQ(first.Stop(SIGTERM), 0);
    }
    ServiceProcess restarted(certs, args);  // the same key file, beside the certificate
    std::vector<std::string> otherKeyArgs = args;
    otherKeyArgs.insert(otherKeyArgs.end(), {"--token-key", certs.path() + "/other.key"});
    ServiceProcess otherKey(certs, otherKeyArgs);
    std::string tampered = token;
    tampered[tampered.find('-') - 1] ^= 1;  // the issue time moved by a second
    struct Case {
        const char* name;
        const ServiceProcess& service;
        std::string token;
        int code;
    };
    // 216101 means the token was accepted and only the image is missing; 110 is the code in the
    // invalid-token answer.
    const Case cases[] = {
        {"restarted", restarted, token, 216101},
        {"other key", otherKey, token, 110},
        {"tampered", restarted, tampered, 110},
        {"from the other key", restarted,
         TokenIn(Get(otherKey.port(), certs.CaFile(), TokenTarget(kPair1)).body), 110},
    };
    for (const Case& c : cases) {
        Reply reply = Post(c.service.port(), certs.CaFile(), RecognitionTarget(c.token),
                           "detect_direction=true");
        EXPECT_EQ(ErrorCodeOf(reply.body), c.code) << c.name << ": " << reply.body;
        if (c.code == 110) {
            EXPECT_EQ(reply.body, kInvalidTokenAnswer) << c.name;
        }
    }
}

TEST(ServiceLifetime, ExpiredTokensGetTheInvalidTokenAnswerAndSigintEndsCleanly) {
    CertificateDirectory certs;
    // Started as a shell starts a background job: with SIGINT ignored.
    auto previous = std::signal(SIGINT, SIG_IGN);
    ServiceProcess service(certs, {"--token-ttl", "1", "--threads", "1", "--quiet"});
    // SIGINT is restored straight away, so only the service process inherits the ignored setting.
    // Stop(SIGINT) still expects a clean exit with 0, which needs the service to set its own
    // handling of the signal.
    std::signal(SIGINT, previous);
    std::string token = TokenIn(Get(service.port(), certs.CaFile(), TokenTarget(kPair2)).body);
    auto sendWithoutImage = [&] {
        return Post(service.port(), certs.CaFile(), RecognitionTarget(token),
                    "detect_direction=true");
    };
    EXPECT_EQ(ErrorCodeOf(sendWithoutImage().body), 216101);
    // The token lifetime is 1 s, and waiting 2.5 s leaves a margin over issue times that are
    // counted in whole seconds.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(sendWithoutImage().body, kInvalidTokenAnswer);
    EXPECT_EQ(service.Stop(SIGINT), 0);
    EXPECT_EQ(service.Log(), "");  // --quiet
}

}  // namespace
}  // namespace vt::ocrd::test
