/*
 * Reads and edits INI text as lines of string views. ParseLines splits the content into IniLine
 * records, FindEntry finds a key's line or the end of the first matching section, and WithIniValue
 * rebuilds the text around that place. File access wraps these pure functions: ReadWholeFile feeds
 * IniValue, and WriteIniEntry runs read-modify-write under one process-wide mutex before
 * ReplaceFileAtomically swaps in the result. IniLine holds views, so the content string must
 * outlive the parsed lines.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/posix_io.h"

namespace vt {
namespace {

enum class LineKind { kOther, kSection, kKey };

// Views into the content given to ParseLines; kOther covers blank lines, ';' comments and lines
// without '='.
struct IniLine {
    std::string_view text;
    LineKind kind = LineKind::kOther;
    std::string_view name;   // section or key name
    std::string_view value;  // key lines only
};

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // Text of only blanks yields an empty view, so there is no npos arithmetic below.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

char FoldAscii(char c) {
    // Only ASCII capitals change; for example 'K' (75) becomes 'k' (107). Every other byte is
    // returned as it is.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// ASCII letters compare without regard to case; a multi-byte character compares exactly, so its
// later bytes are never folded.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        // Lengths are taken from `a` only; both names have the same size, so the slice of `b` at
        // the same offset is always in range.
        const size_t length = CharLengthAt(a, i);
        if (length > 1 ? a.substr(i, length) != b.substr(i, length)
                       : FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        i += length;
    }
    return true;
}

IniLine ParseLine(std::string_view text) {
    IniLine line;
    line.text = text;
    const std::string_view body = TrimBlanks(text);
    // Blank lines and comments stay kOther and are copied through unchanged when the file is
    // rewritten.
    if (body.empty() || body.front() == ';') return line;
    if (body.front() == '[') {
        const std::string_view inner = body.substr(1);
        line.kind = LineKind::kSection;
        // The name runs to the first ']', or to the end when there is none, so "[ Main " names the
        // section "Main".
        line.name = TrimBlanks(inner.substr(0, inner.find(']')));
        return line;
    }
    const size_t equals = body.find('=');
    if (equals == std::string_view::npos) return line;
    line.kind = LineKind::kKey;
    line.name = TrimBlanks(body.substr(0, equals));
    // Only the first '=' splits, so "url = a=b" gives key "url" and value "a=b".
    line.value = TrimBlanks(body.substr(equals + 1));
    return line;
}

// Text editors may put a UTF-8 byte-order mark before the first line; it belongs to no line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view content) {
    return content.starts_with(kUtf8Bom) ? content.substr(kUtf8Bom.size()) : content;
}

// Lines split at LF, each without its line end (a CR before the LF belongs to the line end).
std::vector<IniLine> ParseLines(std::string_view content) {
    content = WithoutBom(content);
    std::vector<IniLine> lines;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        std::string_view text = content.substr(0, end);
        // After the last line end the loop stops, so content that ends in LF yields no trailing
        // empty line; "a\r\nb" yields the lines "a" and "b".
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines.push_back(ParseLine(text));
    }
    return lines;
}

// Where an entry is or would go: the key's line, and the first matching section's extent.
struct EntryPlace {
    std::optional<size_t> keyLine;
    std::optional<size_t> sectionEnd;  // after the section's last non-blank line
};

EntryPlace FindEntry(const std::vector<IniLine>& lines, std::string_view section,
                     std::string_view key) {
    EntryPlace place;
    bool inSection = false;
    bool inFirstSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const IniLine& line = lines[i];
        if (line.kind == LineKind::kSection) {
            inSection = SameName(line.name, section);
            // A later header with the same name resumes the key search. sectionEnd keeps tracking
            // only the first such section, because inFirstSection stays false once sectionEnd is
            // set.
            inFirstSection = inSection && !place.sectionEnd;
            // i + 1 places a new key right after the header when the section has no lines.
            if (inFirstSection) place.sectionEnd = i + 1;
            continue;
        }
        if (inSection && line.kind == LineKind::kKey && SameName(line.name, key)) {
            place.keyLine = i;
            // The first match in file order wins, across all same-named sections.
            return place;
        }
        // Blank lines do not extend the section. For example, header at 0, key at 1 and blank at 2
        // give sectionEnd 2, so a new key goes before the trailing blank line.
        if (inFirstSection && !TrimBlanks(line.text).empty()) place.sectionEnd = i + 1;
    }
    return place;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

bool IsBareName(std::string_view name) {
    // Leading or trailing blanks are rejected because ParseLine trims them, and such a name could
    // never be found again.
    return !name.empty() && !HasLineBreak(name) && TrimBlanks(name).size() == name.size();
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file,
                                         std::error_code& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; the bytes already read stay in `content`.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = LastError();
        if (got <= 0) {
            ::close(fd);
            // got is 0 at end of file; a read error returns nullopt with `error` set.
            return got == 0 ? std::optional(std::move(content)) : std::nullopt;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
}

// Replaces `file` with `content` through a synced temporary file in the same directory, so that
// readers see either the old or the new file, never a part of one.
std::error_code ReplaceFileAtomically(const std::filesystem::path& file, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = file;
    // The pid and a process-wide counter keep temporary names apart, and O_EXCL makes creation
    // fail rather than reuse an existing file.
    temporary += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return LastError();
    struct stat old {};
    // The replacement keeps the old file's permission bits; a new file gets 0666 less the umask.
    if (::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    std::error_code error = WriteAll(fd, content);
    // The data is synced before the rename, so the file's name never points at content not yet on
    // disk.
    if (!error && ::fsync(fd) != 0) error = LastError();
    if (::close(fd) != 0 && !error) error = LastError();
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = LastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // Syncing the directory makes the rename itself durable; a bare file name lives in the current
    // directory. A failure here is not reported, since the new content is already in place.
    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

// Sets the value in the file (see WriteIniValue); the reason when it could not.
std::error_code WriteIniEntry(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view value) {
    if (!IsStorableIniEntry(section, key, value)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // One read-modify-write at a time, so that two threads setting different keys both land.
    static std::mutex writeMutex;
    std::lock_guard lock(writeMutex);
    std::error_code error;
    std::string content;
    // exists() reports errors through `error`. A missing file is not an error: it starts from
    // empty content and is created.
    if (std::filesystem::exists(file, error)) {
        std::optional<std::string> old = ReadWholeFile(file, error);
        if (!old) return error;
        content = std::move(*old);
    } else if (error) {
        return error;
    }
    return ReplaceFileAtomically(file, WithIniValue(content, section, key, value));
}

}  // namespace

Text IniValue(std::string_view content, std::string_view section, std::string_view key) {
    const std::vector<IniLine> lines = ParseLines(content);
    const EntryPlace place = FindEntry(lines, section, key);
    return place.keyLine ? Text(lines[*place.keyLine].value) : Text();
}

bool IsStorableIniEntry(std::string_view section, std::string_view key, std::string_view value) {
    // IsBareName is checked first, so key.front() is only reached for a non-empty key.
    return IsBareName(section) && section.find(']') == section.npos && IsBareName(key) &&
           key.find('=') == key.npos && key.front() != '[' && key.front() != ';' &&
           !HasLineBreak(value);
}

std::string WithIniValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view value) {
    const std::vector<IniLine> lines = ParseLines(content);
    const EntryPlace place = FindEntry(lines, section, key);
    std::string entry(key);
    entry.append("=").append(value);
    std::string result;
    // Room for the old text plus a new entry, a new header with its brackets, and the line ends.
    result.reserve(content.size() + entry.size() + section.size() + 8);
    // The byte-order mark that ParseLines dropped is written back when the input had one.
    if (content.starts_with(kUtf8Bom)) result = kUtf8Bom;
    // The loop runs one index past the last line, so an entry whose section ends at the last line
    // is still inserted. Every line is rewritten with CR LF, including lines of an LF-only file.
    for (size_t i = 0; i <= lines.size(); ++i) {
        if (!place.keyLine && place.sectionEnd == i) result += entry + "\r\n";
        if (i == lines.size()) break;
        result += place.keyLine == i ? std::string_view(entry) : lines[i].text;
        result += "\r\n";
    }
    // With no matching section, one is appended at the end. For example, empty content with
    // section "S", key "k" and value "v" gives "[S]\r\nk=v\r\n".
    if (!place.keyLine && !place.sectionEnd) {
        result.append("[").append(section).append("]\r\n").append(entry).append("\r\n");
    }
    return result;
}

Text ReadIniValue(const std::filesystem::path& file, std::string_view section,
                  std::string_view key) {
    std::error_code error;
    const std::optional<std::string> content = ReadWholeFile(file, error);
    return content ? IniValue(*content, section, key) : Text();
}

bool WriteIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value, std::error_code* failure) {
    std::error_code error = WriteIniEntry(file, section, key, value);
    // `failure` receives an empty code on success as well.
    if (failure) *failure = error;
    return !error;
}

}  // namespace vt
