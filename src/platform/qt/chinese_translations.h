#pragma once
// Qt's own texts (standard buttons, the file dialog) in Simplified Chinese, like the rest of the
// interface.

class QCoreApplication;

namespace vt {

// Installs Qt's Chinese translations on `application`; false when they are not installed
// (Debian package qt6-translations-l10n), in which case Qt's English texts stay.
bool InstallChineseQtTranslations(QCoreApplication& application);

}  // namespace vt
