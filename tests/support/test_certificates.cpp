/*
 * Makes a throwaway CA and server certificate with the program's own certificate code in a fresh
 * mkdtemp directory, and deletes that directory on destruction; SharedTestCertificates keeps one
 * set for the whole process.
 */
#include "support/test_certificates.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/certs/service_certificates.h"

namespace vt::test {

TestCertificates::TestCertificates() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltrace-certs-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the name of the
    // directory it created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    std::string error;
    if (!EnsureServiceCertificates(directory_, error)) {
        throw std::runtime_error("certificates not made: " + error);
    }
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

const TestCertificates& SharedTestCertificates() {
    static const TestCertificates certificates;
    return certificates;
}

}  // namespace vt::test
