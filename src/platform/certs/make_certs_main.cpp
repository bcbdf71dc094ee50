// veltrace-make-certs DIR: makes the local service's CA and server certificate in DIR with the
// program's own code, as the program makes them at its first start (for scripts and tests that
// start the service before the program). A valid set already there is kept.

#include <cstdio>
#include <string>

#include "platform/certs/service_certificates.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltrace-make-certs DIR\n");
        return 2;
    }
    std::string error;
    if (!vt::EnsureServiceCertificates(argv[1], error)) {
        std::fprintf(stderr, "veltrace-make-certs: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
