/*
 * Uses Qt's writable documents location, and falls back to Documents under HomeDirectory when Qt
 * gives an empty path.
 */
#include "platform/qt/documents_folder.h"

#include <QStandardPaths>

#include "platform/user_folders.h"

namespace vt {

std::filesystem::path DocumentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) return HomeDirectory() / "Documents";
    return folder.toStdString();
}

}  // namespace vt
