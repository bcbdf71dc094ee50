/*
 * Maps common POSIX errno values to short messages for the user. Any other value, or an error from
 * another category, falls back to the error's own message.
 */
#include "platform/file_error_text.h"

#include <cerrno>

namespace vt {

std::string FileErrorText(const std::error_code& error) {
    // Only these two categories carry errno numbers; the same number in another category means
    // something else, so it is left to message().
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
            case ENOSPC:
            case EDQUOT:
                return "磁盘空间不足";
            case EFBIG:
                return "文件大小超出系统限制";
            case EACCES:
            case EPERM:
                return "没有写入权限";
            case EROFS:
                return "磁盘为只读";
            case ENOENT:
            case ENOTDIR:
                return "所在文件夹不存在";
            case EIO:
                return "磁盘读写出错";
            default:
                break;
        }
    }
    return error.message();
}

}  // namespace vt
