#pragma once
// A full disk for this process, as any user can have one: while the object lives, no file may
// grow beyond `bytes` (RLIMIT_FSIZE), and a write past the limit fails with EFBIG instead of
// raising SIGXFSZ. Header-only, usable in the core-only build.

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <stdexcept>

namespace vt::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::size_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit");
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("setrlimit");
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    sighandler_t previous_ = SIG_DFL;
};

}  // namespace vt::test
