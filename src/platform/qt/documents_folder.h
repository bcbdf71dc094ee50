#pragma once
// The user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents).

#include <filesystem>

namespace vt {

std::filesystem::path DocumentsFolder();

}  // namespace vt
