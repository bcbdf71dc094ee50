/*
 * Checks ParseOptions, which turns a list of command-line arguments into an optional options value
 * and, when it refuses them, leaves a message in its error string. The tests cover the defaults,
 * both ways of giving a value (as the next argument or after an equals sign), where the token key
 * file goes when only a certificate is named, and arguments that must be refused.
 */
#include "service/options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "service/engine/model_files.h"
#include "veltrace_config.h"

namespace vt::ocrd {
namespace {

using Args = std::vector<std::string_view>;

// The port is the build's; the certificates are the running user's.
TEST(ParseOptions, DefaultsComeFromTheBuildSettingsAndTheUsersDataFolder) {
    // XDG_DATA_HOME is saved and then pointed at a fixed folder, because the expected default
    // certificate paths below are built under it.
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", "/tmp/veltrace-data", 1);
    std::string error;
    auto options = ParseOptions({}, error);
    // The variable is restored before any assertion, since a failing ASSERT returns early and
    // would leave the temporary folder set for later tests.
    previous ? setenv("XDG_DATA_HOME", saved.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->port, config::kServicePort);
    EXPECT_EQ(options->certFile, "/tmp/veltrace-data/veltrace/certs/server.pem");
    EXPECT_EQ(options->keyFile, "/tmp/veltrace-data/veltrace/certs/server.key");
    EXPECT_EQ(options->tokenKeyFile, "/tmp/veltrace-data/veltrace/certs/token.key");
    EXPECT_GE(options->threads, 1u);
    EXPECT_EQ(options->modelDirectory, DefaultModelDirectory());
    // The default token lifetime is thirty days, 24 * 30 hours.
    EXPECT_EQ(options->tokenLifetime, std::chrono::hours(24 * 30));
    EXPECT_EQ(options->idleExit, std::chrono::minutes(10));
    EXPECT_FALSE(options->quiet);
}

TEST(ParseOptions, TakesValuesAfterTheNameOrAnEqualsSign) {
    std::string error;
    auto options =
        ParseOptions({"--port", "0", "--cert=/c.pem", "--key", "/k.pem", "--token-key=/t.key",
                      "--threads=3", "--models", "/m", "--token-ttl", "1", "--max-body=1024",
                      "--io-timeout", "2", "--idle-exit=0", "--quiet", "--version"},
                     error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->certFile, "/c.pem");
    EXPECT_EQ(options->keyFile, "/k.pem");
    EXPECT_EQ(options->tokenKeyFile, "/t.key");
    EXPECT_EQ(options->threads, 3u);
    EXPECT_EQ(options->modelDirectory, "/m");
    EXPECT_EQ(options->tokenLifetime, std::chrono::seconds(1));
    EXPECT_EQ(options->maxBody, 1024u);
    EXPECT_EQ(options->ioTimeout, std::chrono::seconds(2));
    EXPECT_EQ(options->idleExit, std::chrono::seconds(0));
    EXPECT_TRUE(options->quiet);
    EXPECT_TRUE(options->version);
}

// A token key that is named explicitly wins, even when it comes before --cert. Otherwise the key
// is token.key in the certificate's folder, and a bare server.pem gives a bare token.key.
TEST(ParseOptions, TheTokenKeyIsBesideTheCertificateUnlessGiven) {
    const std::pair<Args, std::string> cases[] = {
        {{"--cert", "/etc/ocrd/server.pem"}, "/etc/ocrd/token.key"},
        {{"--token-key", "k", "--cert", "/etc/ocrd/server.pem"}, "k"},
        {{"--cert", "server.pem"}, "token.key"},
    };
    for (const auto& [args, tokenKey] : cases) {
        std::string error;
        auto options = ParseOptions(args, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->tokenKeyFile, tokenKey);
    }
}

TEST(ParseOptions, RefusesBadArguments) {
    // Each case fails on its own: a missing value, a port outside 0..65535 or with non-digits,
    // zero threads or lifetime, empty values, an unknown name or one without dashes, and a value
    // given to a switch.
    const Args cases[] = {
        {"--port"},         {"--port", "65536"},   {"--port", "-1"},   {"--port", "12x"},
        {"--threads", "0"}, {"--token-ttl", "0"},  {"--max-body", ""}, {"--cert="},
        {"--token-key="},   {"--models", ""},      {"--verbose"},      {"port"},
        {"--quiet=yes"},    {"--idle-exit", "-1"}, {"--version=1"},
    };
    for (const Args& args : cases) {
        std::string error;
        // args.front() names the failing case in the output, and every refusal must also explain
        // itself in error.
        EXPECT_FALSE(ParseOptions(args, error)) << args.front();
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace vt::ocrd
