/*
 * Turns errno into a std::error_code, and writes buffers completely by looping over partial writes
 * and retrying on EINTR.
 */
#include "platform/posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace vt {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return LastError();
        // Retrying a zero-byte write could loop forever.
        if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
        data.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

}  // namespace vt
