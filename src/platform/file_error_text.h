#pragma once
// Why a file could not be written, in words for the user.

#include <string>
#include <system_error>

namespace vt {

// The reason in Chinese for the usual failures (a full disk, no permission, a read-only disk, a
// missing folder), otherwise the system's own description. UTF-8.
std::string FileErrorText(const std::error_code& error);

}  // namespace vt
