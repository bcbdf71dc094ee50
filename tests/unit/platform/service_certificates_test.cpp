// The per-user certificates of the local service: made when missing or unusable, kept when
// valid, private to the user, and good for a real TLS exchange with the HTTPS adapters.

#include "platform/certs/service_certificates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/curl/curl_downloader.h"
#include "support/https_fixture.h"
#include "support/test_certificates.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes so that certificate sets can be compared exactly; a file that
// cannot be opened reads as an empty string.
std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the setuid, setgid and sticky bits too (07777), so a stray special bit fails a 0700 or
// 0600 check; a failed stat gives 0, which never matches those modes.
unsigned Mode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Snapshot in the fixed order CA, server certificate, key, so a change to any one file makes two
// snapshots differ.
std::vector<std::string> Contents(const ServiceCertificateFiles& files) {
    return {Content(files.ca), Content(files.server), Content(files.serverKey)};
}

// Each test starts from a folder that already holds a valid scripted set; files names the paths in
// that folder that EnsureServiceCertificates reads and rewrites.
class ServiceCertificatesTest : public testing::Test {
  protected:
    // A set as the tests make it.
    test::TestCertificates scripted;
    fs::path directory = fs::path(scripted.CaFile()).parent_path();
    // Members are initialised in declaration order, so directory is already set here; moving this
    // line above directory would build the names from an empty path.
    ServiceCertificateFiles files = CertificateFilesIn(directory);
    std::string error;
};

TEST_F(ServiceCertificatesTest, MadeInAnEmptyFolderPrivateAndGoodForTls) {
    // Empties the scripted folder so the copies below succeed, since copy_file without overwrite
    // options throws when the target exists.
    for (const auto& entry : fs::directory_iterator(directory)) fs::remove(entry.path());
    // Several levels are missing, so the call must make the parent folders as well as the leaf.
    const fs::path folder = directory / "data" / "veltrace" / "certs";
    ASSERT_TRUE(EnsureServiceCertificates(folder, error)) << error;
    const ServiceCertificateFiles made = CertificateFilesIn(folder);
    EXPECT_EQ(Mode(folder), 0700u);
    for (const fs::path& file : {made.ca, made.server, made.serverKey}) {
        EXPECT_EQ(Mode(file), 0600u) << file;
    }
    // The CA's key is not kept: nothing else can ever be signed with it.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_NE(entry.path().filename(), "ca.key");
        // No path containing ".new" may remain in the folder once the call has succeeded.
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos);
    }

    // The made set replaces the scripted one that the HTTPS fixture serves.
    for (const fs::path& file : {made.ca, made.server, made.serverKey}) {
        // The made files keep the scripted file names, so the fixture built next serves the made
        // server certificate and key.
        fs::copy_file(file, directory / file.filename());
    }
    test::HttpsFixture server(scripted);
    server.Reply("/ping", {200, {}, "pong"});
    CurlSettings trusting;
    // The made CA is the only extra trust, so the download succeeds only if the served certificate
    // chains to it and the key matches.
    trusting.extraCaFile = made.ca.string();
    CurlDownloader downloader(trusting);
    EXPECT_EQ(downloader.Download(server.Url("/ping")), Bytes({'p', 'o', 'n', 'g'}));
}

TEST_F(ServiceCertificatesTest, ValidSetIsKeptAndMadePrivate) {
    // Loosened first, so the call must tighten the folder to 0700 even though it keeps every file.
    fs::permissions(directory, fs::perms(0755));
    const auto before = Contents(files);
    ASSERT_TRUE(EnsureServiceCertificates(directory, error)) << error;
    // Identical bytes show the valid set was kept, not made again.
    EXPECT_EQ(Contents(files), before);
    EXPECT_EQ(Mode(directory), 0700u);
    EXPECT_EQ(Mode(files.serverKey), 0600u);
    // A second call on the same set changes nothing either.
    ASSERT_TRUE(EnsureServiceCertificates(directory, error)) << error;
    EXPECT_EQ(Contents(files), before);
}

// The cases run in turn on one folder, each starting from whatever set the previous case's repair
// left.
TEST_F(ServiceCertificatesTest, UnusableSetIsReplacedByAConsistentOne) {
    const struct {
        const char* what;
        std::function<void(const ServiceCertificateFiles&)> spoil;
    } cases[] = {
        {"missing CA", [](const auto& f) { fs::remove(f.ca); }},
        {"missing key", [](const auto& f) { fs::remove(f.serverKey); }},
        {"garbage certificate", [](const auto& f) { std::ofstream(f.server) << "garbage"; }},
        {"key of another set",
         [](const auto& f) {
             // A fresh independent set: its files are well formed but belong to different keys
             // than the rest of the folder.
             test::TestCertificates other;
             fs::copy_file(other.ServerKeyFile(), f.serverKey,
                           fs::copy_options::overwrite_existing);
         }},
        {"CA of another set",
         [](const auto& f) {
             test::TestCertificates other;
             fs::copy_file(other.CaFile(), f.ca, fs::copy_options::overwrite_existing);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ensures the set is valid before spoiling it, so each case spoils exactly one thing.
        ASSERT_TRUE(EnsureServiceCertificates(directory, error)) << error;
        c.spoil(files);
        const auto spoilt = Contents(files);
        ASSERT_TRUE(EnsureServiceCertificates(directory, error)) << error;
        const auto remade = Contents(files);
        // The whole snapshot is compared, so it is enough that at least one of the three files was
        // rewritten.
        EXPECT_NE(remade, spoilt);
        // The new set is valid as it stands: a further call keeps it.
        ASSERT_TRUE(EnsureServiceCertificates(directory, error)) << error;
        EXPECT_EQ(Contents(files), remade);
    }
}

TEST_F(ServiceCertificatesTest, FolderThatCannotBeMadeIsAnError) {
    // A regular file in the middle of the path makes creating the folder fail.
    std::ofstream(directory / "plain-file") << "x";
    EXPECT_FALSE(EnsureServiceCertificates(directory / "plain-file" / "certs", error));
    // The error must name the path component that blocked it.
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

}  // namespace
}  // namespace vt
