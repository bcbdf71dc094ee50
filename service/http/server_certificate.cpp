/*
 * Reads the PEM certificate chain and private key and checks that TLS accepts them as a pair
 * before the service starts. ReadPem loads each file whole and refuses an unreadable, empty or
 * oversized one. LoadServerCertificate then loads both texts into a GnuTLS credentials object only
 * to test them, frees it, and returns the PEM text. Every failure throws a StartError that names
 * the file and ends with the same advice.
 */
#include "service/http/server_certificate.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace vt::ocrd {
namespace {

constexpr const char* kWayOut =
    "; start veltrace once to make the certificates (or run scripts/make-certs.sh DIR), or pass "
    "--cert FILE --key FILE";
// A certificate chain or key is a few kilobytes; anything far larger is not one.
constexpr std::streamoff kMaxPemBytes = 1024 * 1024;

// The whole file is read as bytes through the stream buffer, so PEM line endings reach the caller
// unchanged.
std::string ReadPem(const std::string& file, const char* what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw StartError(std::string("cannot read ") + what + " " + file + ": " +
                         std::strerror(errno) + kWayOut);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string pem = text.str();
    if (pem.empty() || static_cast<std::streamoff>(pem.size()) > kMaxPemBytes) {
        throw StartError(std::string(what) + " " + file + " is " +
                         (pem.empty() ? "empty" : "far too large to be one") + kWayOut);
    }
    return pem;
}

struct CredentialsDeleter {
    void operator()(gnutls_certificate_credentials_st* credentials) const {
        gnutls_certificate_free_credentials(credentials);
    }
};

}  // namespace

ServerCertificate LoadServerCertificate(const std::string& certFile, const std::string& keyFile) {
    // The certificate is read before the key, so when both files are missing the certificate is
    // the one reported.
    ServerCertificate loaded{ReadPem(certFile, "certificate"), ReadPem(keyFile, "private key")};
    gnutls_certificate_credentials_t raw = nullptr;
    if (gnutls_certificate_allocate_credentials(&raw) != GNUTLS_E_SUCCESS) {
        throw StartError("cannot set up TLS: out of memory");
    }
    // The credentials exist only for the test: the unique_ptr frees them on every way out, the
    // throw included.
    std::unique_ptr<gnutls_certificate_credentials_st, CredentialsDeleter> credentials(raw);
    const gnutls_datum_t chain{reinterpret_cast<unsigned char*>(loaded.chainPem.data()),
                               static_cast<unsigned>(loaded.chainPem.size())};
    const gnutls_datum_t key{reinterpret_cast<unsigned char*>(loaded.keyPem.data()),
                             static_cast<unsigned>(loaded.keyPem.size())};
    // A negative result, for example when the key does not belong to the chain, becomes words
    // through gnutls_strerror.
    int result = gnutls_certificate_set_x509_key_mem2(credentials.get(), &chain, &key,
                                                      GNUTLS_X509_FMT_PEM, nullptr, 0);
    if (result < 0) {
        throw StartError("cannot use certificate " + certFile + " with key " + keyFile + ": " +
                         gnutls_strerror(result) + kWayOut);
    }
    return loaded;
}

}  // namespace vt::ocrd
