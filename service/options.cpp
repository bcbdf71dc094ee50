/*
 * Turns the service's command-line arguments into a ServiceOptions. ParseOptions starts from
 * DefaultOptions and splits each argument at its first '=', or else takes the next argument as its
 * value. It then tries the argument as a switch through FlagOf, checks the name against
 * TakesValue, and lets ApplyValue parse and range-check the value into the matching field. The
 * token key path is cleared before the loop and filled in after it, so that by default it follows
 * whichever certificate was finally chosen. Usage builds the help text from the same defaults, so
 * the printed defaults match the real ones.
 */
#include "service/options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <thread>

#include "platform/user_folders.h"
#include "service/engine/model_files.h"
#include "veltrace_config.h"

namespace vt::ocrd {
namespace {

// Replaces the certificate's file name with "token.key" in the same folder, so "/a/b/server.pem"
// gives "/a/b/token.key". A bare "server.pem" has an empty parent, so the result is a relative
// "token.key".
std::string TokenKeyBeside(const std::string& certFile) {
    return (std::filesystem::path(certFile).parent_path() / "token.key").string();
}

template <typename Number>
bool ParseNumber(std::string_view text, Number low, Number high, Number& out) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Applies one option that takes a value; false when the value is not acceptable.
bool ApplyValue(ServiceOptions& options, std::string_view name, std::string_view value) {
    // Number is deduced from both the bounds and the field, so their types must agree: 1u and 256u
    // match the unsigned threads field, and maxBody needs the explicit std::size_t because a plain
    // 1 is int.
    if (name == "--port") return ParseNumber(value, 0, 65535, options.port);
    if (name == "--threads") return ParseNumber(value, 1u, 256u, options.threads);
    if (name == "--max-body") {
        // The upper limit is 1 << 30 bytes, that is 1 GiB.
        return ParseNumber<std::size_t>(value, 1, std::size_t{1} << 30, options.maxBody);
    }
    // Durations are parsed as long long seconds first and only then turned into
    // std::chrono::seconds, so a rejected value leaves the field untouched.
    long long seconds = 0;
    if (name == "--token-ttl") {
        // The upper bound works out to 315,360,000 seconds.
        if (!ParseNumber(value, 1LL, 10LL * 365 * 24 * 3600, seconds)) return false;
        options.tokenLifetime = std::chrono::seconds(seconds);
        return true;
    }
    if (name == "--io-timeout") {
        if (!ParseNumber(value, 1LL, 3600LL, seconds)) return false;
        options.ioTimeout = std::chrono::seconds(seconds);
        return true;
    }
    if (name == "--idle-exit") {
        // Zero is accepted here, unlike the other durations, because idleExit uses 0 to mean never
        // end.
        if (!ParseNumber(value, 0LL, 365LL * 24 * 3600, seconds)) return false;
        options.idleExit = std::chrono::seconds(seconds);
        return true;
    }
    // Only the four path options reach this point, since ParseOptions calls ApplyValue only for
    // names that TakesValue accepts. An empty path is rejected for all of them.
    if (value.empty()) return false;
    if (name == "--cert") options.certFile = value;
    if (name == "--key") options.keyFile = value;
    if (name == "--token-key") options.tokenKeyFile = value;
    if (name == "--models") options.modelDirectory = value;
    return true;
}

// Must name exactly the options that ApplyValue handles. A name listed here with no branch there
// would fall through to the path assignments and be accepted without effect.
bool TakesValue(std::string_view name) {
    constexpr std::string_view kNames[] = {
        "--port",   "--cert",      "--key",      "--token-key",  "--threads",
        "--models", "--token-ttl", "--max-body", "--io-timeout", "--idle-exit"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The switch that `name` turns on, or null.
bool* FlagOf(ServiceOptions& options, std::string_view name) {
    if (name == "--quiet") return &options.quiet;
    if (name == "--help" || name == "-h") return &options.help;
    if (name == "--version") return &options.version;
    return nullptr;
}

}  // namespace

ServiceOptions DefaultOptions() {
    ServiceOptions options;
    options.port = config::kServicePort;
    options.certFile = (ServiceCertificateDirectory() / "server.pem").string();
    options.keyFile = (ServiceCertificateDirectory() / "server.key").string();
    options.tokenKeyFile = TokenKeyBeside(options.certFile);
    // hardware_concurrency may report 0 when the count is unknown; the max keeps at least one
    // thread.
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    options.modelDirectory = DefaultModelDirectory();
    return options;
}

std::optional<ServiceOptions> ParseOptions(const std::vector<std::string_view>& args,
                                           std::string& error) {
    ServiceOptions options = DefaultOptions();
    // An empty token key path after the loop means --token-key was not given. For example, "--cert
    // /x/c.pem" then gives "/x/token.key" rather than the default folder's key.
    options.tokenKeyFile.clear();  // beside the certificate given, unless given itself
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> value;
        // Splits at the first '='. "--port=18443" gives "--port" and "18443", "--cert=a=b" gives
        // the value "a=b", and "--port=" gives an empty value that ParseNumber rejects.
        if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // A switch written with '=' (such as "--quiet=1") does not match here, then fails
        // TakesValue and is reported as unknown with the whole argument.
        if (bool* flag = FlagOf(options, name); flag && !value) {
            *flag = true;
            continue;
        }
        if (!TakesValue(name)) {
            error = "unknown option " + std::string(args[i]);
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 == args.size()) {
                error = "option " + std::string(name) + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken as the value whatever it looks like, so "--cert --quiet"
            // sets the certificate path to "--quiet".
            value = args[++i];
        }
        // Options may repeat; each later occurrence overwrites the earlier one, so the last one
        // wins.
        if (!ApplyValue(options, name, *value)) {
            error = "bad value for " + std::string(name) + ": " + std::string(*value);
            return std::nullopt;
        }
    }
    if (options.tokenKeyFile.empty()) options.tokenKeyFile = TokenKeyBeside(options.certFile);
    return options;
}

std::string Usage() {
    ServiceOptions defaults = DefaultOptions();
    // The token key line shows the default computed by DefaultOptions, which is token.key beside
    // the default certificate.
    return "usage: veltrace-ocrd [options]\n"
           "  --port N              port on 127.0.0.1 (default " +
           std::to_string(defaults.port) +
           "; 0: any free port)\n"
           "  --cert FILE           server certificate chain, PEM (default " +
           defaults.certFile +
           ")\n"
           "  --key FILE            server private key, PEM (default " +
           defaults.keyFile +
           ")\n"
           "  --token-key FILE      32-byte key that signs access tokens, made if missing\n"
           "                        (default token.key beside the certificate, " +
           defaults.tokenKeyFile +
           ")\n"
           "  --threads N           recognitions run at once (default " +
           std::to_string(defaults.threads) +
           ")\n"
           "  --models DIR          folder of the OCR models (default " +
           defaults.modelDirectory +
           ")\n"
           "  --token-ttl SECONDS   lifetime of issued access tokens (default 30 days)\n"
           "  --max-body BYTES      largest request body (default 64 MiB)\n"
           "  --io-timeout SECONDS  time a connection may stay silent, and its time for the TLS\n"
           "                        handshake and each request head (default 10); a body must\n"
           "                        then keep coming at 1 MiB/s at least\n"
           "  --idle-exit SECONDS   end after this long without requests (default 600;\n"
           "                        0: never)\n"
           "  --quiet               no log line per request\n"
           "  -h, --help            print this text\n"
           "  --version             print the version\n"
           "exit status: 0 stopped by SIGINT, SIGTERM or SIGHUP or when idle, 1 cannot serve,\n"
           "  2 bad arguments, 3 OCR models missing or broken\n";
}

std::string VersionLine() {
    // VELTRACE_VERSION must be a string literal, because it is joined to the neighbouring literals
    // at compile time.
    return "veltrace-ocrd " VELTRACE_VERSION "\n";
}

}  // namespace vt::ocrd
