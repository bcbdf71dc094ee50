// veltrace-ocrd: the local OCR service. Speaks the cloud OCR service's token and recognition
// protocol over HTTPS on 127.0.0.1, with a text-line detector and a line recognizer behind it.

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/engine/model_files.h"
#include "service/engine/ocr_engine.h"
#include "service/http/recognition_endpoint.h"
#include "service/http/server.h"
#include "service/http/server_certificate.h"
#include "service/image/image_decode.h"
#include "service/options.h"
#include "service/service_log.h"
#include "service/token/token_issuer.h"
#include "service/token/token_key.h"
#include "veltrace_config.h"

namespace {

using namespace vt::ocrd;

// One recognition may take this long; a picture that needs more gets an internal error.
constexpr std::chrono::seconds kRecognitionBudget{vt::config::kRecognitionBudgetSeconds};
// Exit code when the OCR models cannot be found or loaded (1: cannot serve, 2: bad arguments).
constexpr int kExitModelsMissing = 3;

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);  // the terminal it was started from went away
    return signals;
}

// Serves until one of `signals` comes, or until no request has been under way for `idleExit`
// (zero: never), then closes every connection.
void ServeUntilStopped(OcrServer& server, const sigset_t& signals, std::chrono::seconds idleExit) {
    for (;;) {
        const timespec tick{1, 0};
        if (sigtimedwait(&signals, nullptr, &tick) > 0) break;
        if (idleExit.count() > 0 && server.IdleFor() >= idleExit) {
            WriteLog("veltrace-ocrd: no request for " + std::to_string(idleExit.count()) +
                     " s, ending");
            break;
        }
    }
    server.Stop();
}

TokenKey LoadTokenKey(const std::string& file) {
    try {
        return LoadOrCreateTokenKey(file);
    } catch (const std::runtime_error& failure) {
        throw StartError(std::string(failure.what()) +
                         "; make its folder writable by this user, or pass --token-key FILE");
    }
}

int Run(const ServiceOptions& options) {
    // A shell starts background jobs with SIGINT ignored, and whether an ignored signal still
    // reaches sigwait is left open by POSIX; so they get their default disposition back before
    // they are blocked.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
    std::signal(SIGPIPE, SIG_IGN);
    SilenceImageLibraries();

    ServerCertificate certificate = LoadServerCertificate(options.certFile, options.keyFile);
    std::optional<OcrEngine> engine;
    try {
        engine.emplace(options.modelDirectory);
    } catch (const ModelError& missing) {
        WriteLog(std::string("veltrace-ocrd: ") + missing.what());
        return kExitModelsMissing;
    }
    TokenIssuer tokens(LoadTokenKey(options.tokenKeyFile), options.tokenLifetime);
    RecognitionEndpoint recognition(tokens, *engine, kRecognitionBudget);
    OcrServer server(options, std::move(certificate), tokens, recognition);
    int port = server.Start(options.port);
    std::printf("listening on https://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    SeparateLogFromLibraries();
    ServeUntilStopped(server, signals, options.idleExit);
    // Recognitions under way are not waited for: their clients are gone, and one may run for
    // its whole budget.
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = ParseOptions(std::vector<std::string_view>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "veltrace-ocrd: %s\n%s", error.c_str(), Usage().c_str());
        return 2;
    }
    if (options->help || options->version) {
        std::fputs((options->help ? Usage() : VersionLine()).c_str(), stdout);
        return 0;
    }
    try {
        return Run(*options);
    } catch (const StartError& failure) {
        WriteLog(std::string("veltrace-ocrd: ") + failure.what());
        return 1;
    } catch (const std::exception& failure) {
        WriteLog(std::string("veltrace-ocrd: ") + failure.what());
        return 1;
    }
}
