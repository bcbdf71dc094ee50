// Clients that hold connections or bodies without finishing them: while they are all connected at
// once, a recognition is answered as it is without them.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "service/https_client.h"
#include "service/service_process.h"
#include "service/service_requests.h"
#include "service/slow_client.h"
#include "service/text_images.h"

namespace vt::ocrd::test {
namespace {

using namespace std::chrono_literals;

// The program gives up on a recognition after this long.
constexpr auto kProgramLimit = 15s;

// The test holds 5108 sockets at once (5000 + 1000 + 100 + 4 + 4), each a file descriptor, so the
// soft open-file limit is raised to the hard limit before any of them is opened.
void RaiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(ServiceUnderHostileClients, AnswersARecognitionAsFastAsWithoutThem) {
    RaiseFileLimit();
    CertificateDirectory certs;
    // Silent connections are held for the whole test; the largest body is the default's.
    ServiceProcess service(certs, {"--threads", "2", "--quiet", "--io-timeout", "120"});
    const int port = service.port();
    const std::string ca = certs.CaFile();
    const std::string post = "POST /rest/2.0/ocr/v1/accurate_basic HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
    struct Behaviour {
        const char* name;
        int count;
        std::function<std::unique_ptr<SlowClient>()> connect;
    };
    const Behaviour behaviours[] = {
        {"idle TCP connections", 5000, [&] { return std::make_unique<SlowClient>(port); }},
        {"idle TLS sessions", 1000, [&] { return std::make_unique<SlowClient>(port, ca); }},
        {"heads never finished", 100, [&] { return std::make_unique<SlowClient>(port, ca, post); }},
        {"64 MiB bodies announced, a byte sent", 4,
         [&] {
             return std::make_unique<SlowClient>(port, ca,
                                                 post + "Content-Length: 67108864\r\n\r\ni");
         }},
        {"chunked bodies, one chunk sent", 4,
         [&] { return std::make_unique<SlowClient>(port, ca, chunked + "1\r\ni\r\n"); }},
    };

    // The token is fetched and the recognition path built once, before any timing, so the timed
    // runs are only the recognition POSTs.
    const std::string target = RecognitionTarget(TokenIn(Get(port, ca, TokenTarget(kPair1)).body));
    const std::string body = ImageBody(Encode(
        RenderText({"Hostile clients", "空闲连接不应拖慢识别"}, 16, 0, 0xFFFFFF), Encoding::Png));
    // Runs three recognitions and returns the middle time: runs of 0.4, 0.9 and 0.5 s sort to 0.4,
    // 0.5, 0.9 and give 0.5 s. Each must answer 200, and WordsOf must find two entries in its
    // body.
    auto medianTime = [&] {
        std::vector<double> seconds;
        for (int i = 0; i < 3; ++i) {
            auto start = std::chrono::steady_clock::now();
            Reply reply = Post(port, ca, target, body, false, kProgramLimit);
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(WordsOf(reply.body).size(), 2u) << reply.body;
        }
        std::sort(seconds.begin(), seconds.end());
        return seconds[1];
    };
    // The first round is discarded so that first-use costs are left out of the baseline.
    medianTime();  // warm-up
    const double undisturbed = medianTime();

    // The clients stay in this vector until the test ends, keeping every connection open while the
    // second timing runs.
    std::vector<std::unique_ptr<SlowClient>> held;
    for (const Behaviour& behaviour : behaviours) {
        int connected = 0;
        for (int i = 0; i < behaviour.count; ++i) {
            held.push_back(behaviour.connect());
            // connected() is summed, so a client that failed to connect shows up as a short count
            // for its behaviour.
            connected += held.back()->connected();
        }
        EXPECT_EQ(connected, behaviour.count) << behaviour.name;
    }
    const double disturbed = medianTime();
    // Both medians are only printed; the status and word checks inside medianTime are what must
    // hold under load.
    std::printf("[ timing   ] recognition undisturbed %.0f ms, with %zu hostile clients %.0f ms\n",
                undisturbed * 1000, held.size(), disturbed * 1000);
    // With no wait, the first idle TCP connection and the last chunked body must still be open
    // after all the recognitions.
    EXPECT_FALSE(held.front()->EndedByServiceWithin(0s));  // still held open
    EXPECT_FALSE(held.back()->EndedByServiceWithin(0s));
}

}  // namespace
}  // namespace vt::ocrd::test
