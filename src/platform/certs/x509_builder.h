#pragma once
// Small owning wrappers over OpenSSL's keys and certificates, and the steps that make and check
// them. Internal to platform/certs.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vt::certs {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// A new P-256 key; null on failure.
Key NewKey();

// A certificate for `subjectKey` named `commonName`, valid from an hour ago for `days`, with a
// random serial and the extensions given as OpenSSL configuration values ("name=value" pairs
// separated by newlines, e.g. "basicConstraints=critical,CA:TRUE"), signed with `issuerKey`.
// A self-signed certificate passes null for `issuer`. Null on failure.
Certificate NewCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer,
                           EVP_PKEY* issuerKey, int days, const std::string& extensions);

// The PEM texts; empty on failure.
std::string CertificatePem(X509* certificate);
std::string PrivateKeyPem(EVP_PKEY* key);

// The first certificate or private key of a PEM file; null when missing or unreadable.
Certificate ReadCertificate(const std::filesystem::path& file);
Key ReadPrivateKey(const std::filesystem::path& file);

// True when `server` chains to `ca`, is a TLS server certificate for 127.0.0.1, and both are
// still valid `secondsAhead` from now.
bool VerifiesAsServer(X509* server, X509* ca, long secondsAhead);

}  // namespace vt::certs
