#include "app/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_io.h"

namespace vt {

QString ResultFileStem(const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    QString stem =
        QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
    if (time.second() != 0) {
        stem +=
            QStringLiteral("%1时%2分%3秒").arg(time.hour()).arg(time.minute()).arg(time.second());
    } else if (time.minute() != 0) {
        stem += QStringLiteral("%1时%2分").arg(time.hour()).arg(time.minute());
    } else if (time.hour() != 0) {
        stem += QStringLiteral("%1时").arg(time.hour());
    }
    return stem;
}

namespace {

// Opens `file` for appending; `created` tells whether this call made it.
int OpenForAppend(const std::filesystem::path& file, bool& created) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
    created = true;
    const int fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    created = false;
    return ::open(file.c_str(), kFlags);
}

}  // namespace

bool AppendResultText(const std::filesystem::path& file, std::string_view utf8Text,
                      std::error_code* failure) {
    bool created = false;
    const int fd = OpenForAppend(file, created);
    std::error_code error;
    struct stat before {};
    if (fd < 0 || (!created && ::fstat(fd, &before) != 0)) {
        error = LastError();
    } else {
        error = WriteAll(fd, utf8Text);
        if (!error) error = WriteAll(fd, "\r\n");
        if (!error && ::fsync(fd) != 0) error = LastError();
        // A save that did not land whole leaves the file as it was: a fragment would stay in
        // the file, and the next save in the same second would append to it.
        if (error && created) ::unlink(file.c_str());
        if (error && !created && ::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    }
    if (fd >= 0) ::close(fd);
    if (failure) *failure = error;
    return !error;
}

}  // namespace vt
