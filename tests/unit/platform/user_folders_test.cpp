// The user's folders: XDG variables with absolute paths win, anything else falls back to the
// home directory; new private folders are the user's alone.

#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vt {
namespace {

// Sets (or unsets) an environment variable for the lifetime of the object.
class ScopedVariable {
  public:
    // Records the old value before changing it; name_ is not copied, so the name must outlive the
    // object, as string literals do.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        // nullopt unsets the variable, so a case can tell an absent variable from an empty one.
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // Restores the earlier value, or unsets the variable when there was none.
    ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The same value goes into all three XDG variables; unset, empty and relative values all fall back
// to paths under HOME.
TEST(UserFolders, AbsoluteXdgVariablesWinOtherwiseTheHomeDirectory) {
    const ScopedVariable home("HOME", "/home/u");
    const struct {
        std::optional<std::string> value;
        const char* data;
        const char* config;
        const char* state;
    } cases[] = {
        {std::nullopt, "/home/u/.local/share", "/home/u/.config", "/home/u/.local/state"},
        {"", "/home/u/.local/share", "/home/u/.config", "/home/u/.local/state"},
        {"relative/dir", "/home/u/.local/share", "/home/u/.config", "/home/u/.local/state"},
        {"/x", "/x", "/x", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        const ScopedVariable data("XDG_DATA_HOME", c.value);
        const ScopedVariable config("XDG_CONFIG_HOME", c.value);
        const ScopedVariable state("XDG_STATE_HOME", c.value);
        EXPECT_EQ(UserDataDirectory(), c.data);
        EXPECT_EQ(UserConfigDirectory(), c.config);
        EXPECT_EQ(UserStateDirectory(), c.state);
    }
    const ScopedVariable data("XDG_DATA_HOME", "/d");
    const ScopedVariable state("XDG_STATE_HOME", "/s");
    // Both are derived from the data and state folders plus "veltrace".
    EXPECT_EQ(ServiceCertificateDirectory(), "/d/veltrace/certs");
    EXPECT_EQ(ServiceLogFile(), "/s/veltrace/ocrd.log");
}

TEST(UserFolders, WritableProgramFolderKeepsFilesBesideTheProgram) {
    // The temporary folder is writable, so settings and results stay beside the program.
    const std::filesystem::path program = testing::TempDir();
    const UserFileLocations files = ChooseUserFileLocations(program, "/docs");
    EXPECT_TRUE(files.besideProgram);
    EXPECT_EQ(files.settingsDirectory, program);
    EXPECT_EQ(files.resultDirectory, program);
}

TEST(UserFolders, MissingProgramFolderUsesTheUsersFolders) {
    const ScopedVariable config("XDG_CONFIG_HOME", "/c");
    // A missing program folder cannot be written to, so settings go under the XDG config folder
    // and results under the documents folder, with a capital V.
    const UserFileLocations files = ChooseUserFileLocations("/no/such/folder", "/docs");
    EXPECT_FALSE(files.besideProgram);
    EXPECT_EQ(files.settingsDirectory, "/c/veltrace");
    EXPECT_EQ(files.resultDirectory, "/docs/Veltrace");
}

TEST(UserFolders, PrivateDirectoriesAreMadeWithTheirParents) {
    const std::filesystem::path root =
        std::filesystem::path(testing::TempDir()) / ("private-" + std::to_string(getpid()));
    const std::filesystem::path leaf = root / "a" / "b";
    // Makes root, a and b in one call.
    ASSERT_TRUE(MakePrivateDirectory(leaf));
    EXPECT_TRUE(MakePrivateDirectory(leaf));  // already there
    for (const auto& folder : {root, root / "a", leaf}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Only the permission bits are compared: every level, not just the leaf, must be 0700.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vt
