// The recognition job and the OCR client against the local service (real recognition, token
// expiry) and against the canned HTTPS fixture (exact requests, chosen answers).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "json/json_document.h"
#include "json/setup_script.h"
#include "platform/ini_file.h"
#include "recognition/ocr_client.h"
#include "recognition/recognition_job.h"
#include "support/https_fixture.h"
#include "support/ocr_service_process.h"
#include "support/plain_codecs.h"
#include "support/recording_script_engine.h"
#include "support/worker_test_context.h"
#include "text/codepage.h"
#include "token/token_store.h"

namespace vt {
namespace {

// Path the client posts to; the fixture's canned replies are registered under it.
constexpr char kEndpoint[] = "/rest/2.0/ocr/v1/accurate_basic";
// A rejected-token answer, used both as a canned reply and as the expected shown answer.
constexpr char kInvalidToken[] =
    R"({"error_code":110,"error_msg":"Access token invalid or no longer valid"})";
// The two window events every job ends with: progress to 100, then the timer set to 0.
const std::vector<std::string> kJobEnd = {"progress 100", "timer 0"};

// Reads a file from the recognition data folder; a missing file gives empty bytes.
Bytes TestImage(const std::string& name) {
    std::ifstream in(std::string(VT_RECOGNITION_DATA) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The message, icon and title shown when no usable answer arrives in image mode; several tests
// expect exactly this.
test::RecordedMessage EmptyAnswerMessage() {
    return {"遇到不可抗拒的未知错误\r\n请尝试删除运行目录下的log.ini以解决问题", MessageIcon::kStop,
            "程序出现不可逆的错误！"};
}

class RecognitionServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        // Fetches a token before each test, and the ASSERT stops a test that would run without
        // one.
        CheckToken(worker_.context);
        ASSERT_FALSE(worker_.values.accessToken.Get().empty());
    }

    // Uses the port of the service process shared between tests.
    test::WorkerTestContext worker_{test::SharedOcrService(VT_OCRD_BINARY).Port()};
};

TEST_F(RecognitionServiceTest, ImageModeRunsTheLinesTogetherAsWords) {
    worker_.values.imageBytes.Set(TestImage("three_lines.png"));

    EXPECT_EQ(RecognitionJob(worker_.context, kImageMode), "");  // no failure

    test::RecordingMainWindow& window = worker_.window;
    // Image mode joins the three lines with single spaces.
    EXPECT_EQ(window.ControlText(control::kResultBox), "one two three");
    EXPECT_NE(window.ControlText(control::kRecognitionAnswer).find("\"words_result\":["),
              Text::npos);
    EXPECT_TRUE(window.Messages().empty());
    // Only the end events: no message was shown.
    EXPECT_EQ(window.Events(), kJobEnd);
}

TEST_F(RecognitionServiceTest, AnswersWithoutLinesAppendNothingAndStillEnd) {
    const struct {
        const char* image;
        Bytes bytes;
        const char* answerHolds;
    } cases[] = {
        {"blank", TestImage("blank.png"), "\"words_result\":[]"},
        {"not an image", ToBytes("plain text"), "\"error_code\":216201"},
    };
    for (const auto& c : cases) {
        // A fresh worker per case keeps the window's records apart; it reuses the fixture's token
        // so no new token is fetched.
        test::WorkerTestContext worker(test::SharedOcrService(VT_OCRD_BINARY).Port());
        worker.values.accessToken.Set(worker_.values.accessToken.Get());
        worker.values.imageBytes.Set(c.bytes);

        RecognitionJob(worker.context, kImageMode);

        EXPECT_NE(worker.window.ControlText(control::kRecognitionAnswer).find(c.answerHolds),
                  Text::npos)
            << c.image;
        // No append means nothing reached the result box.
        EXPECT_TRUE(worker.window.Appends().empty()) << c.image;
        EXPECT_TRUE(worker.window.Messages().empty()) << c.image;
        EXPECT_EQ(worker.window.Events(), kJobEnd) << c.image;
    }
}

// An expired token: the user is told, then RenewToken stores a new token and only after that
// CheckToken reads the cache, so the new token is the one in use.
TEST(RecognitionTokenExpiryTest, InvalidTokenRenewsTheToken) {
    // A one-second token lifetime lets the test wait the token out.
    test::OcrServiceProcess service(VT_OCRD_BINARY, test::SharedTestCertificates(),
                                    {"--token-ttl", "1"});
    test::WorkerTestContext worker(service.Port());
    // Fixed dates make the stored day predictable: after renewal on 2024-01-17 it reads "2024117",
    // year, month and day joined without padding.
    worker.context.today = [] { return LocalDate{2024, 1, 15}; };
    CheckToken(worker.context);
    const Text oldToken = worker.values.accessToken.Get();
    ASSERT_FALSE(oldToken.empty());
    worker.context.today = [] { return LocalDate{2024, 1, 17}; };
    worker.values.imageBytes.Set(TestImage("three_lines.png"));
    // 2.1 s is past the one-second lifetime, with margin.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    RecognitionJob(worker.context, kImageMode);
    // Waits for the threads the job started, so the renewal has finished before the checks.
    worker.window.JoinThreads();

    EXPECT_EQ(worker.window.ControlText(control::kRecognitionAnswer), kInvalidToken);
    EXPECT_TRUE(worker.window.Appends().empty());
    const std::vector<std::string> events = worker.window.Events();
    // At least the message, two thread events and the end events.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0], "message 当前Key已过期或被人使用，正在尝试获取新的Key！");
    EXPECT_EQ(events[1], "thread");
    EXPECT_EQ(events[2], "thread");
    EXPECT_EQ(
        worker.window.Messages(),
        (std::vector<test::RecordedMessage>{
            {"当前Key已过期或被人使用，正在尝试获取新的Key！", MessageIcon::kStop, "Key验证失败"},
            {"当前以无条件后台更新Key，如果识别失败请尝试重启应用！", MessageIcon::kInformation,
             "Key以无条件更新："}}));
    EXPECT_FALSE(worker.window.Destroyed());

    const Text newToken = worker.values.accessToken.Get();
    EXPECT_FALSE(newToken.empty());
    EXPECT_NE(newToken, oldToken);
    // The new token is also written to the log ini file, so a later run reads it.
    EXPECT_EQ(ReadIniValue(worker.LogIni(), "access_token", "ApiKey"), newToken);
    EXPECT_EQ(ReadIniValue(worker.LogIni(), "tem", "s"), "2024117");
}

// No answer at all in image mode: the user is told, and the main window (with the unsaved
// result text) stays.
TEST(RecognitionWithoutServiceTest, EmptyAnswerIsReportedAndTheWindowKept) {
    test::WorkerTestContext worker(test::ClosedPort());
    // Preset so the test can show the job clears the previous answer.
    worker.window.SetControlText(control::kRecognitionAnswer, "previous answer");
    worker.values.imageBytes.Set(TestImage("three_lines.png"));

    // The job says why it failed, as the user was told.
    EXPECT_EQ(RecognitionJob(worker.context, kImageMode), EmptyAnswerMessage().text);

    EXPECT_EQ(worker.window.ControlText(control::kRecognitionAnswer), "");
    EXPECT_EQ(worker.window.Messages(), std::vector<test::RecordedMessage>{EmptyAnswerMessage()});
    // The message comes first, then the usual end events.
    EXPECT_EQ(worker.window.Events(),
              (std::vector<std::string>{"message " + EmptyAnswerMessage().text, "progress 100",
                                        "timer 0"}));
}

// The service was gone or not to be trusted: once the program has made it serve again (here it
// comes back on another port) the capture is tried once more and gives its text; when it cannot,
// the user has heard why from the recovery, and the job adds no message of its own.
TEST(RecognitionRecoveryTest, AFailedServiceIsRecoveredOnceOrExplained) {
    test::HttpsFixture revived;
    revived.Reply(kEndpoint, {200, {}, R"({"words_result":[{"words":"back"}]})"});
    // Answers without TLS, so the handshake fails and the job treats the service as untrusted.
    test::HttpsFixture plain{test::PlainHttp{}};
    const struct {
        const char* what;
        int port;
        bool recovers;
        const char* appended;
    } cases[] = {
        {"refused, recovered", test::ClosedPort(), true, "back"},
        {"not TLS, recovered", plain.Port(), true, "back"},
        {"refused, not recoverable", test::ClosedPort(), false, ""},
    };
    for (const auto& c : cases) {
        test::WorkerTestContext worker(c.port);
        int recoveries = 0;
        // Counts calls; when recovery succeeds it points the context's service at the revived
        // fixture, so the retried request reaches a working server.
        worker.context.recoverService = [&, service = &worker.context.service] {
            ++recoveries;
            if (c.recovers) service->port = revived.Port();
            return c.recovers;
        };
        // Any bytes do, since the fixture does not look at the image.
        worker.values.imageBytes.Set({1, 2, 3});

        RecognitionJob(worker.context, kImageMode);

        // Exactly one recovery per job: a failure is neither left alone nor retried forever.
        EXPECT_EQ(recoveries, 1) << c.what;
        EXPECT_EQ(worker.window.ControlText(control::kResultBox), c.appended) << c.what;
        // No case shows a message, since here the recovery tells the user nothing and the job adds
        // nothing.
        EXPECT_TRUE(worker.window.Messages().empty()) << c.what;
        // Even an unrecovered job ends by resetting the timer.
        EXPECT_EQ(worker.window.Events().back(), "timer 0") << c.what;
    }
}

class RecognitionFixtureTest : public testing::Test {
  protected:
    void Answer(const std::string& body, int status = 200) {
        fixture_.Reply(kEndpoint, {status, {}, body});
    }

    test::HttpsFixture fixture_;
    // Declared after fixture_, so the fixture is built and its port known when the worker is.
    test::WorkerTestContext worker_{fixture_.Port()};
};

TEST_F(RecognitionFixtureTest, SendsTheImageAndTheAddressAsTheServiceExpects) {
    const Bytes image = {0xFB, 0xFF, 0xFE, 0x00};  // Base64 "+//+AA==" needs every escape
    worker_.values.imageBytes.Set(image);
    // The address holds "?", "&" and "%41" to show address mode sends it unescaped.
    worker_.window.SetControlText(control::kUrl, "https://example.test/a.png?x=1&y=%41");
    Answer("{}");

    // The first job runs with no token, so its access_token is empty.
    RecognitionJob(worker_.context, kImageMode);
    worker_.values.accessToken.Set("24.token");
    RecognitionJob(worker_.context, kAddressMode);

    const std::vector<test::ReceivedRequest> requests = fixture_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string query =
        "&aipSdk=Android&aipSdkVersion=1_3_3&aipDevid=" + std::string(kDeviceIdentifier);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, std::string(kEndpoint) + "?access_token=" + query);
    // Base64 gives "+//+AA==", and each "+", "/" and "=" is percent-escaped: %2B, %2F, %3D.
    EXPECT_EQ(requests[0].body, "detect_direction=true&image=%2B%2F%2F%2BAA%3D%3D");
    EXPECT_EQ(requests[0].Value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].target, std::string(kEndpoint) + "?access_token=24.token" + query);
    // The address goes into the body as it stands, so its "&y=%41" is not escaped.
    EXPECT_EQ(requests[1].body, "detect_direction=true&image=https://example.test/a.png?x=1&y=%41");
}

TEST_F(RecognitionFixtureTest, SendsACaptureSizedImageWhole) {
    // 600 KiB; i*131+7 wraps modulo 256 and, 131 being odd, cycles through all 256 byte values (7,
    // 138, 13, ...).
    Bytes capture(600 * 1024);
    for (size_t i = 0; i < capture.size(); ++i) capture[i] = static_cast<std::uint8_t>(i * 131 + 7);
    worker_.values.imageBytes.Set(capture);
    Answer("{}");

    RecognitionJob(worker_.context, kImageMode);

    ASSERT_EQ(fixture_.Requests().size(), 1u);
    const std::string captureBytes(capture.begin(), capture.end());
    // The body is compared with plain reference encoders, so no part of the image may be lost or
    // mangled.
    EXPECT_EQ(fixture_.Requests()[0].body,
              "detect_direction=true&image=" +
                  test::PlainUrlEncode(test::PlainBase64(captureBytes), true));
}

// The script texts a job hands its engine, in order: the document's set-up, the answer loaded,
// the lines counted once and each line read.
TEST_F(RecognitionFixtureTest, JobHandsItsEngineTheDocumentTexts) {
    const std::string answer = R"({"words_result":[{"words":"A"},{"words":"B"}]})";
    Answer(answer);
    std::vector<test::Call> calls;
    // Every engine the job asks for records its calls and answers true, 2 and "line", so the
    // result depends on the engine's answers rather than on the JSON.
    worker_.context.scriptEngines = [&calls] {
        auto engine = std::make_unique<test::RecordingEngine>(calls);
        engine->boolean = true;
        engine->number = 2;
        engine->text = "line";
        return engine;
    };
    worker_.values.imageBytes.Set({1});

    RecognitionJob(worker_.context, kImageMode);

    EXPECT_EQ(calls, (std::vector<test::Call>{
                         {"AddCode", SetupScript()},
                         {"Eval", "var da={}"},
                         {"Eval", "var da=null"},
                         {"AddCode", "var da=eval(" + answer + ")"},
                         {"EvalBoolean", "null !=da"},
                         {"EvalNumber", "get__count(da.words_result)"},
                         {"EvalText", "da.words_result[0].words"},
                         {"EvalText", "da.words_result[1].words"},
                     }));
    // Two reads of "line", joined with a space as Latin words are.
    EXPECT_EQ(worker_.window.ControlText(control::kResultBox), "line line");
    EXPECT_EQ(worker_.window.Events(), kJobEnd);
}

TEST_F(RecognitionFixtureTest, TurnsAnswersIntoLines) {
    const std::string threeLines =
        R"({"log_id":1,"words_result_num":3,"words_result":[{"words":"一"},{"words":"two"},)"
        R"({"words":"三"}]})";
    // Longer than a document holds, though well within what the client receives.
    const std::string beyondTheBound =
        R"({"words_result":[{"words":")" + std::string(JsonDocument::kMaxLoadBytes, 'x') + "\"}]}";
    const struct {
        const char* what;
        int mode;
        std::string answer;
        std::string appended;  // UTF-8
        bool emptyAnswerMessage;
        // Cases that leave status out get a normal 200 reply.
        int status = 200;
    } cases[] = {
        {"image lines", kImageMode, threeLines, "一two三", false},
        {"address lines", kAddressMode, threeLines, "一\r\ntwo\r\n三\r\n", false},
        {"empty words_result", kImageMode, R"({"words_result_num":0,"words_result":[]})", "",
         false},
        {"error answer", kImageMode, R"({"error_code":216201,"error_msg":"image format error"})",
         "", false},
        {"NUL characters dropped", kImageMode,
         R"({"words_result":[{"words":"a\u0000b"},{"words":"\u0000"},{"words":"c\u0000"}]})",
         "ab c", false},
        {"not JSON", kImageMode, "<html>busy</html>", "", true},
        {"server error page", kImageMode, "<html><h1>500 Internal Server Error</h1></html>", "",
         true, 500},
        {"beyond the document's bound", kImageMode, beyondTheBound, "", true},
        {"not JSON in address mode", kAddressMode, "<html>busy</html>", "", false},
        {"empty in image mode", kImageMode, "", "", true},
        {"empty in address mode", kAddressMode, "", "", false},
        {"invalid token in address mode", kAddressMode, kInvalidToken, "", false},
        {"answer that redefines the count", kImageMode,
         R"({"words_result":[]});get__count=function(){return 2e9};(0)", "", false},
    };
    for (const auto& c : cases) {
        // A fresh worker per case, all talking to the same fixture.
        test::WorkerTestContext worker(fixture_.Port());
        // Gives address mode something to send.
        worker.window.SetControlText(control::kUrl, "https://example.test/a.png");
        Answer(c.answer, c.status);

        RecognitionJob(worker.context, c.mode);

        EXPECT_EQ(worker.window.ControlUtf8(control::kResultBox), c.appended) << c.what;
        // Whatever the outcome, the raw answer is shown, converted to code page 936.
        EXPECT_EQ(worker.window.ControlText(control::kRecognitionAnswer), Utf8ToCp936(c.answer))
            << c.what;
        // Only image mode shows the empty-answer message; address mode stays silent on the same
        // failures.
        EXPECT_EQ(worker.window.Messages(), c.emptyAnswerMessage
                                                ? std::vector{EmptyAnswerMessage()}
                                                : std::vector<test::RecordedMessage>{})
            << c.what;
        const std::vector<std::string> events = worker.window.Events();
        // Whatever came before, the last two events are the end events.
        EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), kJobEnd) << c.what;
        EXPECT_FALSE(worker.window.Destroyed()) << c.what;
    }
}

// Image-mode lines run together with a space only between Latin words, also where a new capture
// meets the box's text; with "保留换行" each line ends in CR LF. Characters beyond code page 936
// reach the box whole.
TEST_F(RecognitionFixtureTest, ImageLinesJoinAsWordsOrKeepTheirBreaks) {
    // Six lines mixing Latin, Chinese, symbols and emoji.
    Answer(R"({"words_result":[{"words":"Known text"},{"words":"Veltrace 2026"},)"
           R"({"words":"Wayland capture"},{"words":"识别"},{"words":"中文 © ß"},)"
           R"({"words":"😀 ✓"}]})");
    const struct {
        const char* box;  // UTF-8, before the job
        bool keepLineBreaks;
        const char* after;
    } cases[] = {
        {"", false, "Known text Veltrace 2026 Wayland capture识别中文 © ß😀 ✓"},
        {"earlier 1.", false, "earlier 1. Known text Veltrace 2026 Wayland capture识别中文 © ß😀 ✓"},
        {"早先", false, "早先Known text Veltrace 2026 Wayland capture识别中文 © ß😀 ✓"},
        {"", true, "Known text\r\nVeltrace 2026\r\nWayland capture\r\n识别\r\n中文 © ß\r\n😀 ✓\r\n"},
        {"earlier", true,
         "earlier Known text\r\nVeltrace 2026\r\nWayland capture\r\n识别\r\n中文 © ß\r\n😀 ✓\r\n"},
    };
    for (const auto& c : cases) {
        test::WorkerTestContext worker(fixture_.Port());
        // The box is set in code page 936 and read back as UTF-8, so characters beyond that code
        // page must survive the round trip.
        worker.window.SetControlText(control::kResultBox, Utf8ToCp936(c.box));
        worker.values.keepLineBreaks = c.keepLineBreaks;

        RecognitionJob(worker.context, kImageMode);

        EXPECT_EQ(worker.window.ControlUtf8(control::kResultBox), c.after) << c.box;
    }
}

// Many lines reach the result box in a few batches (the box and the clipboard take each change
// whole), in their order and with nothing lost.
TEST_F(RecognitionFixtureTest, ManyLinesArriveInFewBatches) {
    std::string answer = R"({"words_result":[)";
    std::string expected;
    constexpr int kLines = 2000;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "line " + std::to_string(i) + ";";
        // Each line ends in ";" before the next "line", so the joint between lines is a space.
        answer += (i ? R"(,{"words":")" : R"({"words":")") + line + "\"}";
        expected += (i ? " " : "") + line;
    }
    Answer(answer + "]}");
    worker_.values.imageBytes.Set({1, 2, 3});

    RecognitionJob(worker_.context, kImageMode);

    EXPECT_EQ(worker_.window.ControlText(control::kResultBox), expected);
    // Fewer than 200 appends for 2000 lines.
    EXPECT_LT(worker_.window.Appends().size(), kLines / 10u);
    EXPECT_EQ(worker_.window.Events(), kJobEnd);
}

// No engine is free to read the answer (earlier hostile answers still run out their time): the
// user is told, as for an empty answer.
TEST_F(RecognitionFixtureTest, AnswerWithoutAFreeEngineIsReported) {
    Answer(R"({"words_result":[{"words":"lost"}]})");
    // The factory gives no engine at all, so the answer cannot be read.
    worker_.context.scriptEngines = [] { return std::unique_ptr<ScriptEngine>(); };

    RecognitionJob(worker_.context, kImageMode);

    EXPECT_EQ(worker_.window.ControlText(control::kResultBox), "");
    EXPECT_EQ(worker_.window.Messages(), std::vector<test::RecordedMessage>{EmptyAnswerMessage()});
}

// A dense full screen on a loaded machine: the service answers after half a minute of silence,
// and the text still arrives.
TEST_F(RecognitionFixtureTest, ASlowRecognitionStillArrives) {
    // The reply is held back 30 seconds, so the client must wait longer than that.
    fixture_.Reply(kEndpoint, {200,
                               {},
                               R"({"words_result":[{"words":"late"}]})",
                               test::CannedReply::Mode::kLate,
                               1,
                               std::chrono::seconds(30)});
    worker_.values.imageBytes.Set({1, 2, 3});

    RecognitionJob(worker_.context, kImageMode);

    EXPECT_EQ(worker_.window.ControlText(control::kResultBox), "late");
    EXPECT_TRUE(worker_.window.Messages().empty());
}

TEST_F(RecognitionFixtureTest, ACopiedClientSendsTheSameRequest) {
    Answer(R"({"words_result":[]})");
    const OcrClient client(worker_.context);
    // The copy sends the request on its own; the ASSERT below shows only one request reached the
    // fixture.
    const OcrClient copy = client.Copy();

    // The image text goes into the body as given, and the answer is both returned and shown in the
    // answer box.
    EXPECT_EQ(copy.Recognise("abc", "", "dev", "image"), R"({"words_result":[]})");
    EXPECT_EQ(worker_.window.ControlText(control::kRecognitionAnswer), R"({"words_result":[]})");
    ASSERT_EQ(fixture_.Requests().size(), 1u);
    EXPECT_EQ(fixture_.Requests()[0].body, "detect_direction=true&image=abc");
}

}  // namespace
}  // namespace vt
