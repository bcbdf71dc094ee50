#pragma once
// The certificate chain and key that the service presents, read and checked before it starts.

#include <stdexcept>
#include <string>

namespace vt::ocrd {

// A reason why the service cannot start, worded for the person who started it: what, why, and
// what to do about it.
class StartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ServerCertificate {
    std::string chainPem;
    std::string keyPem;
};

// Reads both files and checks that TLS can use them together; throws StartError naming the file
// and the way out (make the certificates, or pass --cert and --key).
ServerCertificate LoadServerCertificate(const std::string& certFile, const std::string& keyFile);

}  // namespace vt::ocrd
