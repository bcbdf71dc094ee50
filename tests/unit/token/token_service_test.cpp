// The token store against the local OCR service and, where the exact request or an odd answer
// matters, against the canned HTTPS fixture.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/ini_file.h"
#include "support/file_size_limit.h"
#include "support/https_fixture.h"
#include "support/ocr_service_process.h"
#include "support/worker_test_context.h"
#include "token/credentials.h"
#include "token/token_store.h"

namespace vt {
namespace {

// Reads the whole file in binary so that CRLF line ends compare exactly. A file that cannot be
// opened gives an empty string.
std::string FileContent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TokenServiceTest : public testing::Test {
  protected:
    test::RecordingMainWindow& Window() { return worker_.window; }
    const WorkerContext& Context() { return worker_.context; }

    test::WorkerTestContext worker_{test::SharedOcrService(VT_OCRD_BINARY).Port()};
};

TEST_F(TokenServiceTest, FirstRunFetchesAndCachesTheToken) {
    // 2024-01-05 gives stamp 202415, the value expected in the written file.
    worker_.context.today = [] { return LocalDate{2024, 1, 5}; };

    CheckToken(Context());

    const Text token = worker_.values.accessToken.Get();
    EXPECT_FALSE(token.empty());
    // The exact bytes pin the section order (access_token, then tem) and the CRLF line ends.
    EXPECT_EQ(FileContent(worker_.LogIni()),
              "[access_token]\r\nApiKey=" + token + "\r\n[tem]\r\ns=202415\r\n");
    EXPECT_EQ(Window().ControlUtf8(control::kStatusLabel), "本次以自动获取更新！");
    // The raw service answer is shown in its control and must contain the issued token.
    EXPECT_NE(Window().ControlText(control::kTokenAnswer).find("\"access_token\":\"" + token),
              Text::npos);
    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_FALSE(Window().Destroyed());
}

// The program's own switches, kept in log.ini before any token was stored there, do not make it
// a cache: the first token is fetched and added, the switches stay.
TEST_F(TokenServiceTest, LogIniWithOnlyTheSwitchesIsAFirstRun) {
    worker_.context.today = [] { return LocalDate{2024, 1, 5}; };
    const std::string switches = "[settings]\r\ncompress_image=0\r\n";
    std::ofstream(worker_.LogIni(), std::ios::binary) << switches;

    CheckToken(Context());

    const Text token = worker_.values.accessToken.Get();
    EXPECT_FALSE(token.empty());
    // The new sections are appended after the existing ones, and the switch lines are kept byte
    // for byte.
    EXPECT_EQ(FileContent(worker_.LogIni()),
              switches + "[access_token]\r\nApiKey=" + token + "\r\n[tem]\r\ns=202415\r\n");
    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_FALSE(Window().Destroyed());
}

TEST_F(TokenServiceTest, EmptyCachedTokenIsRefilledAndTheProgramEnds) {
    // 2024117 - 2024115 = 2, so the stamp is fresh and only the empty token forces a fetch.
    worker_.context.today = [] { return LocalDate{2024, 1, 17}; };
    ASSERT_TRUE(WriteIniValue(worker_.LogIni(), "access_token", "ApiKey", ""));
    ASSERT_TRUE(WriteIniValue(worker_.LogIni(), "tem", "s", "2024115"));

    CheckToken(Context());

    const Text token = worker_.values.accessToken.Get();
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(ReadIniValue(worker_.LogIni(), "access_token", "ApiKey"), token);
    EXPECT_EQ(ReadIniValue(worker_.LogIni(), "tem", "s"), "2024115") << "the stamp stays";
    EXPECT_EQ(
        Window().Messages(),
        (std::vector<test::RecordedMessage>{{"载入配置时遇到错误，尝试右键管理员运行或重启程序！",
                                             MessageIcon::kStop, "读配置失败后策略："}}));
    EXPECT_EQ(Window().Events().back(), "destroy");
}

TEST_F(TokenServiceTest, RenewalStoresANewTokenAndStampThenTells) {
    worker_.context.today = [] { return LocalDate{2024, 3, 12}; };
    ASSERT_TRUE(WriteIniValue(worker_.LogIni(), "access_token", "ApiKey", "old"));
    ASSERT_TRUE(WriteIniValue(worker_.LogIni(), "tem", "s", "2024310"));
    bool storedBeforeMessage = false;

    // storedBeforeMessage becomes true only if the callback runs while no message has been shown
    // yet.
    RenewToken(Context(), [&] { storedBeforeMessage = Window().Messages().empty(); });

    const Text token = worker_.values.accessToken.Get();
    EXPECT_FALSE(token.empty());
    EXPECT_NE(token, "old");
    EXPECT_EQ(ReadIniValue(worker_.LogIni(), "access_token", "ApiKey"), token);
    // 2024-03-12 gives the new stamp 2024312.
    EXPECT_EQ(ReadIniValue(worker_.LogIni(), "tem", "s"), "2024312");
    EXPECT_TRUE(storedBeforeMessage);
    EXPECT_EQ(Window().Messages(), (std::vector<test::RecordedMessage>{
                                       {"当前以无条件后台更新Key，如果识别失败请尝试重启应用！",
                                        MessageIcon::kInformation, "Key以无条件更新："}}));
    EXPECT_FALSE(Window().Destroyed());
}

// A failed request gives an empty token, which is never stored: log.ini stays as it was, so the
// next start asks again instead of finding an empty token.
TEST(TokenWithoutServiceTest, FailedRequestLeavesTheCacheAsItWas) {
    // The fixture is destroyed before use, so its port is one where nothing listens any more and
    // every request fails.
    int port = 0;
    {
        test::HttpsFixture gone;
        port = gone.Port();
    }
    const std::string emptyToken = "[access_token]\r\nApiKey=\r\n[tem]\r\ns=20241124\r\n";
    const std::string oldToken = "[access_token]\r\nApiKey=old\r\n[tem]\r\ns=20241124\r\n";
    const struct {
        const char* what;
        const char* cache;  // nullptr: no log.ini
        std::function<void(const WorkerContext&)> routine;
        std::vector<std::string> events;
    } cases[] = {
        {"first run", nullptr, CheckToken, {}},
        {"cached empty token refilled",
         emptyToken.c_str(),
         CheckToken,
         {"message 载入配置时遇到错误，尝试右键管理员运行或重启程序！", "destroy"}},
        {"renewal",
         oldToken.c_str(),
         [](const WorkerContext& c) { RenewToken(c); },
         {"message 当前以无条件后台更新Key，如果识别失败请尝试重启应用！"}},
    };
    for (const auto& c : cases) {
        test::WorkerTestContext worker(port);
        // Written in binary so the CRLF content can be compared byte for byte afterwards.
        if (c.cache) std::ofstream(worker.LogIni(), std::ios::binary) << c.cache;
        // A non-empty token set beforehand shows that a failed request replaces it with empty and
        // does not keep it.
        worker.values.accessToken.Set("stale");
        // 20241125 - 20241124 = 1: the cache is fresh, so the empty-token case is refilled for
        // being empty, not for its age.
        worker.context.today = [] { return LocalDate{2024, 11, 25}; };

        c.routine(worker.context);

        EXPECT_EQ(worker.values.accessToken.Get(), "") << c.what;
        // On a first run no log.ini may be created.
        EXPECT_EQ(std::filesystem::exists(worker.LogIni()), c.cache != nullptr) << c.what;
        if (c.cache) {
            EXPECT_EQ(FileContent(worker.LogIni()), c.cache) << c.what;
        }
        // Renewal still announces itself after a failed request; a first run shows nothing.
        EXPECT_EQ(worker.window.Events(), c.events) << c.what;
    }
}

// log.ini cannot be written: a token the service has just issued stays in use for the rest of
// the run (no renewal loop with the old token read back), and the user is told once where and
// why.
TEST_F(TokenServiceTest, UnwritableCacheKeepsTheIssuedTokenAndTellsOnce) {
    const std::string oldCache = "[access_token]\r\nApiKey=old\r\n[tem]\r\ns=2024312\r\n";
    const struct {
        const char* what;
        // Maps the test's own directory to the settings directory to use, and may first place an
        // obstacle there.
        std::function<std::filesystem::path(const std::filesystem::path& directory)> place;
        std::size_t fileSizeLimit;  // 0: none
        const char* reason;
    } cases[] = {
        {"program folder missing", [](const auto& d) { return d / "missing"; }, 0,
         "所在文件夹不存在"},
        {"program folder is a file",
         [](const auto& d) {
             std::ofstream(d / "file") << "x";
             return d / "file";
         },
         0, "所在文件夹不存在"},
        {"disk full",
         [&](const auto& d) {
             // The old cache is written before the size limit exists, so only the token calls face
             // the limit.
             std::ofstream(d / "log.ini", std::ios::binary) << oldCache;
             return d;
         },
         16, "文件大小超出系统限制"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WorkerTestContext worker(test::SharedOcrService(VT_OCRD_BINARY).Port());
        worker.context.today = [] { return LocalDate{2024, 3, 12}; };
        // Every case starts from the directory that would hold the default log.ini.
        worker.context.settingsDirectory = c.place(worker.LogIni().parent_path());
        const std::filesystem::path cache = TokenCachePath(worker.context);
        // Taken before any call, so the final check compares contents only where a cache was
        // already present.
        const bool existed = std::filesystem::is_regular_file(cache);
        std::optional<test::FileSizeLimit> fullDisk;
        // The limit is held only until the reset that follows the calls, so the file is read back
        // without it.
        if (c.fileSizeLimit) fullDisk.emplace(c.fileSizeLimit);

        CheckToken(worker.context);
        StartRenewalAfterRejection(worker.context);
        // JoinThreads waits for the renewal thread, so the token is read after that renewal has
        // finished.
        worker.window.JoinThreads();
        const Text renewed = worker.values.accessToken.Get();
        StartRenewalAfterRejection(worker.context);
        worker.window.JoinThreads();
        fullDisk.reset();

        const Text token = worker.values.accessToken.Get();
        EXPECT_FALSE(renewed.empty());
        EXPECT_NE(renewed, "old");
        EXPECT_FALSE(token.empty());
        EXPECT_NE(token, renewed) << "the second renewal's token is in use";
        // An existing cache must stay byte-identical; where none existed, both sides are empty.
        EXPECT_EQ(existed ? FileContent(cache) : "", existed ? oldCache : "");
        std::vector<test::RecordedMessage> told;
        for (const test::RecordedMessage& message : worker.window.Messages()) {
            // Only save-failure messages, picked out by their title, are counted; other messages
            // may also appear.
            if (message.title == "保存Key失败：") told.push_back(message);
        }
        // Exactly one notice, however many of the saves during the run failed.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, "无法写入 " + cache.string() + "\r\n原因：" + c.reason +
                                    "\r\n新获取的Key仅在本次运行中有效。");
        EXPECT_EQ(told[0].icon, MessageIcon::kStop);
        EXPECT_FALSE(worker.window.Destroyed());
    }
}

TEST(TokenRequestTest, AsksWithTheBuiltInPairAndTakesOnlyAnAdjacentScope) {
    test::HttpsFixture fixture;
    test::WorkerTestContext worker(fixture.Port());
    const std::string path = "/oauth/2.0/token";
    const std::string adjacent = R"({"refresh_token":"r","access_token":"24.abc","scope":"s"})";
    const std::string apart = R"({"access_token":"24.abc","expires_in":2592000,"scope":"s"})";

    fixture.Reply(path, {200, {}, adjacent});
    // The answer is accepted because "scope" comes right after the access token.
    EXPECT_EQ(FetchToken(worker.context, 1), "24.abc");
    EXPECT_EQ(worker.window.ControlText(control::kTokenAnswer), adjacent);
    fixture.Reply(path, {200, {}, apart});
    // In apart, expires_in sits between the token and "scope", so nothing is taken, though the
    // answer is still shown.
    EXPECT_EQ(FetchToken(worker.context, 2), "");
    EXPECT_EQ(worker.window.ControlText(control::kTokenAnswer), apart);
    // An HTTP 401 answer gives an empty token too.
    fixture.Reply(path, {401, {}, R"({"error":"invalid_client"})"});
    EXPECT_EQ(FetchToken(worker.context, 2), "");

    const std::vector<test::ReceivedRequest> requests = fixture.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Only the first two requests are checked: each is a GET carrying the client id and secret of
    // the pair number passed to FetchToken.
    for (int pair = 1; pair <= 2; ++pair) {
        const test::ReceivedRequest& request = requests[pair - 1];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target,
                  path + "?grant_type=client_credentials&client_id=" +
                      std::string(CredentialPairNumber(pair).clientId) +
                      "&client_secret=" + std::string(CredentialPairNumber(pair).clientSecret));
    }
}

}  // namespace
}  // namespace vt
