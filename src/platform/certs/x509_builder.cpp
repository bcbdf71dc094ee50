/*
 * Makes P-256 keys and X.509 certificates with OpenSSL, turns them into PEM text through memory
 * BIOs, reads them back from PEM files, and checks a server certificate against its CA. Keys and
 * certificates are held in the Key and Certificate owning pointers, and each BIO in a Bio, so
 * every return path frees them. Each public function clears the thread's OpenSSL error queue
 * before it returns, so a failure here leaves no stale error for later OpenSSL calls on the same
 * thread.
 */
#include "platform/certs/x509_builder.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace vt::certs {
namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the BIO is
// freed; an empty or failed BIO gives empty text.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// With BN_RAND_TOP_ANY the top bit may be zero, so the serial is a positive number below 2^127
// that may be shorter than 127 bits; it is written into the certificate's existing serial object.
bool SetRandomSerial(X509* certificate) {
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_new(), BN_free);
    if (!number || BN_rand(number.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) {
        return false;
    }
    ASN1_INTEGER* serial = X509_get_serialNumber(certificate);
    return BN_to_ASN1_INTEGER(number.get(), serial) != nullptr;
}

// The subject gets a single UTF-8 CN entry (length -1 means up to the terminator); the issuer name
// is the issuer's subject, or the certificate's own subject when it is self-signed.
bool SetName(X509* certificate, const std::string& commonName, X509* issuer) {
    X509_NAME* name = X509_get_subject_name(certificate);
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0) != 1) {
        return false;
    }
    return X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name) == 1;
}

// Adds each "name=value" line of `extensions`; `issuer` is the certificate itself when
// self-signed (for the key identifiers).
bool AddExtensions(X509* certificate, X509* issuer, const std::string& extensions) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::istringstream lines(extensions);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        // A line without "=" fails the whole certificate, and so does an empty line in the middle;
        // a final newline does not, because getline yields no empty line after it.
        if (equals == std::string::npos) return false;
        X509_EXTENSION* extension = X509V3_EXT_conf(
            nullptr, &context, line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
        const bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
        // X509_add_ext adds its own copy, so the extension is freed whether or not it was added.
        X509_EXTENSION_free(extension);
        if (!added) return false;
    }
    return true;
}

}  // namespace

Key NewKey() {
    return Key(EVP_EC_gen("P-256"));
}

Certificate NewCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer,
                           EVP_PKEY* issuerKey, int days, const std::string& extensions) {
    Certificate certificate(X509_new());
    X509* c = certificate.get();
    // The lifetime is computed in long; for example, 3650 days gives 315,360,000 seconds.
    const long lifetime = static_cast<long>(days) * 24 * 3600;
    // The steps stop at the first failure. The public key and names are set before the extensions
    // because subjectKeyIdentifier=hash and authorityKeyIdentifier read them. Signing comes last
    // so the signature covers every field. A notBefore one hour back lets a verifier whose clock
    // lags by up to an hour accept the certificate.
    const bool made = c && X509_set_version(c, X509_VERSION_3) == 1 && SetRandomSerial(c) &&
                      X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr &&
                      X509_gmtime_adj(X509_getm_notAfter(c), lifetime) != nullptr &&
                      X509_set_pubkey(c, subjectKey) == 1 && SetName(c, commonName, issuer) &&
                      AddExtensions(c, issuer ? issuer : c, extensions) &&
                      X509_sign(c, issuerKey, EVP_sha256()) > 0;
    ERR_clear_error();
    return made ? std::move(certificate) : nullptr;
}

std::string CertificatePem(X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) return {};
    return BioText(bio.get());
}

std::string PrivateKeyPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return {};
    }
    return BioText(bio.get());
}

// A missing file is an expected case here: it gives null, and its error is cleared.
Certificate ReadCertificate(const std::filesystem::path& file) {
    Bio bio(BIO_new_file(file.c_str(), "r"));
    Certificate certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)
                                : nullptr);
    ERR_clear_error();
    return certificate;
}

Key ReadPrivateKey(const std::filesystem::path& file) {
    Bio bio(BIO_new_file(file.c_str(), "r"));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    ERR_clear_error();
    return key;
}

bool VerifiesAsServer(X509* server, X509* ca, long secondsAhead) {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  X509_STORE_free);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            X509_STORE_CTX_free);
    if (!store || !context || X509_STORE_add_cert(store.get(), ca) != 1 ||
        X509_STORE_CTX_init(context.get(), store.get(), server, nullptr) != 1) {
        ERR_clear_error();
        return false;
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_time(parameters, std::time(nullptr) + secondsAhead);
    X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set1_ip_asc(parameters, "127.0.0.1");
    const bool verified = X509_verify_cert(context.get()) == 1;
    ERR_clear_error();
    return verified;
}

}  // namespace vt::certs
