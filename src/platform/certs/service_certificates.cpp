#include "platform/certs/service_certificates.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/certs/x509_builder.h"
#include "platform/user_folders.h"

namespace vt {
namespace {

// Both certificates share one lifetime: the CA's key is not kept, so a new server certificate
// comes with a new CA.
constexpr int kLifetimeDays = 3650;
constexpr long kSecondsAhead = 24 * 3600;

constexpr const char* kCaExtensions =
    "basicConstraints=critical,CA:TRUE,pathlen:0\n"
    "keyUsage=critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier=hash\n"
    "nameConstraints=critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;DNS:localhost\n";
constexpr const char* kServerExtensions =
    "basicConstraints=critical,CA:FALSE\n"
    "keyUsage=critical,digitalSignature\n"
    "extendedKeyUsage=serverAuth\n"
    "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
    "subjectKeyIdentifier=hash\n"
    "authorityKeyIdentifier=keyid:always\n";

// An exclusive lock on a file in `directory`, so that two programs starting at once do not mix
// their certificates; released when the object goes.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::filesystem::path& directory)
        : fd_(::open((directory / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    int fd_;
};

bool StillValid(const ServiceCertificateFiles& files) {
    certs::Certificate ca = certs::ReadCertificate(files.ca);
    certs::Certificate server = certs::ReadCertificate(files.server);
    certs::Key key = certs::ReadPrivateKey(files.serverKey);
    const bool matching =
        ca && server && key && X509_check_private_key(server.get(), key.get()) == 1;
    ERR_clear_error();  // a key that does not match leaves its error on this thread's queue
    return matching && certs::VerifiesAsServer(server.get(), ca.get(), kSecondsAhead);
}

// Writes `text` to a new file beside `file`, readable by the user only, and renames it over
// `file`.
bool ReplaceFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
    const std::filesystem::path temporary = file.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0 && ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
    if (fd >= 0) written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.c_str(), file.c_str()) == 0) return true;
    error = file.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
}

bool MakeCertificates(const ServiceCertificateFiles& files, std::string& error) {
    certs::Key caKey = certs::NewKey();
    certs::Key serverKey = certs::NewKey();
    if (!caKey || !serverKey) {
        error = "cannot make a key";
        return false;
    }
    certs::Certificate ca =
        certs::NewCertificate("Veltrace local OCR service CA", caKey.get(), nullptr, caKey.get(),
                              kLifetimeDays, kCaExtensions);
    certs::Certificate server =
        ca ? certs::NewCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(),
                                   kLifetimeDays, kServerExtensions)
           : nullptr;
    const std::string keyPem = certs::PrivateKeyPem(serverKey.get());
    const std::string serverPem = server ? certs::CertificatePem(server.get()) : std::string();
    const std::string caPem = ca ? certs::CertificatePem(ca.get()) : std::string();
    if (keyPem.empty() || serverPem.empty() || caPem.empty()) {
        error = "cannot make a certificate";
        return false;
    }
    // The CA last: until it is replaced, nothing trusts the new server certificate.
    return ReplaceFile(files.serverKey, keyPem, error) &&
           ReplaceFile(files.server, serverPem, error) && ReplaceFile(files.ca, caPem, error);
}

}  // namespace

ServiceCertificateFiles CertificateFilesIn(const std::filesystem::path& directory) {
    return {directory / "ca.pem", directory / "server.pem", directory / "server.key"};
}

bool EnsureServiceCertificates(const std::filesystem::path& directory, std::string& error) {
    if (!MakePrivateDirectory(directory)) {
        error = "cannot create " + directory.string();
        return false;
    }
    // A folder made by other means (an older set-up script) is made private as well.
    ::chmod(directory.c_str(), 0700);
    const DirectoryLock lock(directory);
    const ServiceCertificateFiles files = CertificateFilesIn(directory);
    if (StillValid(files)) {
        ::chmod(files.serverKey.c_str(), 0600);
        return true;
    }
    return MakeCertificates(files, error);
}

}  // namespace vt
