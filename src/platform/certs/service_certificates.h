#pragma once
// The certificates of the local OCR service, one set per user: a CA that the program trusts
// and a server certificate for 127.0.0.1 and localhost that the service presents.

#include <filesystem>
#include <string>

namespace vt {

// The files in a certificate directory.
struct ServiceCertificateFiles {
    std::filesystem::path ca;         // ca.pem
    std::filesystem::path server;     // server.pem
    std::filesystem::path serverKey;  // server.key
};
ServiceCertificateFiles CertificateFilesIn(const std::filesystem::path& directory);

// Makes sure `directory` holds a CA certificate and a server certificate signed by it, with its
// key, valid for at least another day. Valid files are kept; otherwise a new set replaces them.
// The directory and the files are readable by the user only. The CA may sign certificates for
// loopback names alone, and its key is dropped once the server certificate is signed. Returns
// false with a reason in `error` when the files cannot be made.
bool EnsureServiceCertificates(const std::filesystem::path& directory, std::string& error);

}  // namespace vt
