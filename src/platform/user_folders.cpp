#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "veltrace_config.h"

namespace vt {
namespace {

constexpr const char* kFolderName = "veltrace";

// An XDG base directory: the variable when it holds an absolute path (relative ones are to be
// ignored), otherwise `fallback` under the home directory.
std::filesystem::path BaseDirectory(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    return HomeDirectory() / fallback;
}

bool SameDirectory(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The user may keep files beside the program: its folder is writable and is not the folder the
// build installs the program into.
bool UserOwnsProgramDirectory(const std::filesystem::path& programDirectory) {
    return !SameDirectory(programDirectory, config::kInstalledProgramDirectory) &&
           ::access(programDirectory.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::filesystem::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::filesystem::path UserDataDirectory() {
    return BaseDirectory("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path UserConfigDirectory() {
    return BaseDirectory("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path UserStateDirectory() {
    return BaseDirectory("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path ServiceCertificateDirectory() {
    return UserDataDirectory() / kFolderName / "certs";
}

std::filesystem::path ServiceLogFile() {
    return UserStateDirectory() / kFolderName / "ocrd.log";
}

UserFileLocations ChooseUserFileLocations(const std::filesystem::path& programDirectory,
                                          const std::filesystem::path& documentsDirectory) {
    if (UserOwnsProgramDirectory(programDirectory)) {
        return {programDirectory, programDirectory, true};
    }
    return {UserConfigDirectory() / kFolderName, documentsDirectory / "Veltrace", false};
}

bool MakePrivateDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) return true;
    if (!directory.has_relative_path() || directory.parent_path() == directory) return false;
    if (!MakePrivateDirectory(directory.parent_path())) return false;
    if (::mkdir(directory.c_str(), 0700) == 0) return true;
    return std::filesystem::is_directory(directory, error);  // made by someone else meanwhile
}

}  // namespace vt
