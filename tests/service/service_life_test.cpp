// The service's life: its command line, why it cannot start, and how it ends (signals, idle time),
// with clients connected.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "service/https_client.h"
#include "service/service_process.h"
#include "service/service_requests.h"
#include "service/slow_client.h"
#include "service/text_images.h"

namespace vt::ocrd::test {
namespace {

using namespace std::chrono_literals;

// Drives the built service binary in two ways: RunService launches it through the shell in the
// foreground and keeps its exit status and both output streams, while ServiceProcess keeps one
// running in the background on a free port. The command-line cases check help, version and usage
// errors. The start cases check that each refusal exits 1 and names the cause and the option to
// change. The stop and idle cases connect SlowClient connections of several kinds and time how
// soon the process ends. Finished holds the result of one foreground run, with status -1 when the
// shell or service was ended by a signal.
struct Finished {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Reads the whole file into a string; a file that cannot be opened gives an empty string, because
// the stream simply fails.
std::string FileText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the service in the foreground with `arguments` after `environment` (VAR=value ...).
Finished RunService(const std::string& directory, const std::string& arguments,
                    const std::string& environment = "") {
    // The output files live in `directory`, so each run overwrites the files of the previous run
    // in the same directory.
    const std::string out = directory + "/run.out", err = directory + "/run.err";
    // `env` runs the binary with the given assignments; with "-i" first it starts from an empty
    // environment. Standard input comes from /dev/null so the service never waits on the terminal.
    std::string command = "env " + environment + " " + VELTRACE_OCRD + " " + arguments + " >" +
                          out + " 2>" + err + " </dev/null";
    // system gives a wait status, which is decoded here; a death by signal is reported as -1, like
    // Finished::status.
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileText(out), FileText(err)};
}

// Without a display, a home, certificates or models: the text, exit 0; a wrong option: the
// usage, exit 2.
TEST(ServiceCommandLine, HelpAndVersionPrintBeforeAnythingStarts) {
    CertificateDirectory scratch;
    // For `env`: -i drops every inherited variable and only PATH is set, so no display, home or
    // data-directory variable reaches the service.
    const std::string bare = "-i PATH=/usr/bin:/bin";
    struct Case {
        const char* arguments;
        int status;
        const char* out;  // found in standard output
        const char* err;  // found in standard error
    };
    // An empty expected text always matches, because find("") is 0. "-h --port 1" checks that help
    // wins over a later, valid option.
    const Case cases[] = {
        {"--help", 0, "usage: veltrace-ocrd [options]", ""},
        {"-h --port 1", 0, "--idle-exit SECONDS", ""},
        {"--version", 0, "veltrace-ocrd ", ""},
        {"--bogus", 2, "", "unknown option --bogus\nusage: veltrace-ocrd"},
        {"--idle-exit", 2, "", "option --idle-exit needs a value"},
    };
    // Every case runs in the same scratch directory, so each run replaces the run.out and run.err
    // of the one before.
    for (const Case& c : cases) {
        Finished run = RunService(scratch.path(), c.arguments, bare);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << ": " << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << ": " << run.err;
    }
}

// Each message names the file or port, the reason and the way out.
TEST(ServiceStart, RefusalsNameTheCauseAndTheWayOut) {
    CertificateDirectory certs;
    // A service that keeps a port busy, for the "port taken" case and for the final check that the
    // refused starts left it working.
    ServiceProcess running(certs, {"--threads", "1", "--quiet"});
    const std::string dir = certs.path();
    // A zero-byte certificate file for the "empty certificate" case.
    std::ofstream(dir + "/empty.pem").close();
    // A second, independent certificate set, whose key does not belong to the first server.pem.
    CertificateDirectory other;
    struct Case {
        const char* name;
        std::string arguments;
        std::string environment;
        std::vector<std::string> said;
    };
    // Ends with "--port 0". The "port taken" case cuts that off and appends the running service's
    // port.
    const std::string certArgs =
        " --cert " + dir + "/server.pem --key " + dir + "/server.key --port 0";
    // In the first case XDG_DATA_HOME points at a folder that does not exist, so the default
    // certificate path under it is missing.
    const Case cases[] = {
        {"no certificates yet",
         "--port 0",
         "XDG_DATA_HOME=" + dir + "/nowhere",
         {dir + "/nowhere/veltrace/certs/server.pem", "No such file or directory",
          "start veltrace once", "--cert FILE --key FILE"}},
        {"no key",
         "--port 0 --cert " + dir + "/server.pem --key " + dir + "/none.key",
         "",
         {dir + "/none.key", "--cert FILE --key FILE"}},
        {"empty certificate",
         "--port 0 --cert " + dir + "/empty.pem --key " + dir + "/server.key",
         "",
         {dir + "/empty.pem is empty", "--cert FILE --key FILE"}},
        {"key of another certificate",
         "--port 0 --cert " + dir + "/server.pem --key " + other.path() + "/server.key",
         "",
         {"cannot use certificate " + dir + "/server.pem with key " + other.path() + "/server.key",
          "--cert FILE --key FILE"}},
        {"token key in a missing folder",
         certArgs + " --token-key " + dir + "/none/token.key",
         "",
         {dir + "/none/token.key", "No such file or directory", "--token-key FILE"}},
        {"port taken",
         certArgs.substr(0, certArgs.find(" --port")) + " --port " + std::to_string(running.port()),
         "",
         {"127.0.0.1:" + std::to_string(running.port()), "address in use", "--port N"}},
    };
    for (const Case& c : cases) {
        // Every case gets --threads 1 and must exit with status 1, and its standard error must
        // hold every listed text.
        Finished run = RunService(dir, c.arguments + " --threads 1", c.environment);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        for (const std::string& text : c.said) {
            EXPECT_NE(run.err.find(text), std::string::npos) << c.name << ": " << run.err;
        }
    }
    // After all the refusals, the first service still answers a token request.
    EXPECT_EQ(Get(running.port(), certs.CaFile(), TokenTarget(kPair1)).status, 200);
}

// Clients of every kind connected, a recognition under way: the stop closes them all at once.
TEST(ServiceStop, EachStopSignalEndsTheServiceAtOnceWithClientsConnected) {
    CertificateDirectory certs;
    // A request line and a Host header with no blank line after them, so the request stays
    // unfinished.
    const std::string post = "POST /rest/2.0/ocr/v1/accurate_basic HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A real rendered two-line image as a PNG, so the recognition actually has work to do when the
    // stop comes.
    const std::string body = ImageBody(Encode(
        RenderText({"A recognition under way", "识别进行中"}, 16, 0, 0xFFFFFF), Encoding::Png));
    // A fresh service for each signal, because Stop leaves the previous one ended.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ServiceProcess service(certs, {"--threads", "1", "--quiet", "--io-timeout", "60"});
        const int port = service.port();
        // A token is fetched first so the recognition request gets past the token check.
        const std::string target =
            RecognitionTarget(TokenIn(Get(port, certs.CaFile(), TokenTarget(kPair1)).body));
        std::vector<std::unique_ptr<SlowClient>> clients;
        // Four kinds of client: plain TCP without TLS, TLS that sends nothing, TLS with unfinished
        // headers, and TLS announcing a 64000000-byte body, then trickling 100 'A's at one per 500
        // ms.
        clients.push_back(std::make_unique<SlowClient>(port));
        clients.push_back(std::make_unique<SlowClient>(port, certs.CaFile()));
        clients.push_back(std::make_unique<SlowClient>(port, certs.CaFile(), post));
        clients.push_back(std::make_unique<SlowClient>(
            port, certs.CaFile(), post + "Content-Length: 64000000\r\n\r\nimage="));
        clients.back()->Trickle(std::string(100, 'A'), 500ms);
        // The recognition runs on its own thread and its answer is ignored; join below only
        // returns once that request has ended.
        std::thread recognition([&] { Post(port, certs.CaFile(), target, body); });
        // Gives the Post time to reach the service before the signal is sent.
        std::this_thread::sleep_for(300ms);  // the recognition under way

        auto start = std::chrono::steady_clock::now();
        // Stop itself allows up to 60 s; the 5 s bound below is what the test demands. Each signal
        // must give exit status 0.
        EXPECT_EQ(service.Stop(signal), 0) << strsignal(signal);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ stop     ] %s: ended after %.2f s\n", strsignal(signal), seconds);
        EXPECT_LT(seconds, 5.0) << strsignal(signal);
        // After the stop has returned, each client must see its connection end within 1 s.
        for (auto& client : clients) EXPECT_TRUE(client->EndedByServiceWithin(1s));
        recognition.join();
    }
}

// Each token request within the first 3 s restarts the idle clock, and the open connection does
// not. The exit must come no sooner than the idle time after the last request.
TEST(ServiceIdleExit, AServiceWithoutRequestsEndsItselfAfterItsIdleTime) {
    CertificateDirectory certs;
    ServiceProcess service(certs, {"--threads", "1", "--idle-exit", "3"});
    // Stays open for the whole test, to show that a connection alone does not keep the service
    // alive.
    SlowClient idle(service.port(), certs.CaFile());  // a connection is no request
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(Get(service.port(), certs.CaFile(), TokenTarget(kPair1)).status, 200);
    }
    // Taken after the last answer has come back, so the service saw that request slightly earlier;
    // the 2.9 s bound allows for that.
    auto lastRequest = std::chrono::steady_clock::now();
    EXPECT_EQ(service.WaitForExit(30s), 0);
    double idleSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lastRequest).count();
    EXPECT_GE(idleSeconds, 2.9);
    EXPECT_NE(service.Log().find("veltrace-ocrd: no request for 3 s, ending"), std::string::npos)
        << service.Log();
}

}  // namespace
}  // namespace vt::ocrd::test
