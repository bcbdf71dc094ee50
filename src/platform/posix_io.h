#pragma once
// Small helpers over POSIX file descriptors.

#include <string_view>
#include <system_error>

namespace vt {

// errno as an error code.
std::error_code LastError();

// Writes all of `data` to `fd`, retrying after interruptions and short writes; the reason when
// it could not (a write that makes no progress counts as a full disk).
std::error_code WriteAll(int fd, std::string_view data);

}  // namespace vt
