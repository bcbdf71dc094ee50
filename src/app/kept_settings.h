#pragma once
// The user's switches kept across starts: the section "settings" of log.ini, beside the token
// store's sections (which stay as they are), one key a switch, "1" for on and "0" for off.

#include <QObject>
#include <filesystem>
#include <string_view>

namespace vt {

namespace setting {
inline constexpr std::string_view kKeepLineBreaks = "keep_line_breaks";          // 保留换行
inline constexpr std::string_view kCompressImage = "compress_image";             // 选择框1
inline constexpr std::string_view kHideWhileCapturing = "hide_while_capturing";  // 截图
}  // namespace setting

// The stored switch; `byDefault` when log.ini does not hold it (no file, no key, another value).
bool ReadSwitch(const std::filesystem::path& iniFile, std::string_view key, bool byDefault);
// Stores the switch; false when log.ini could not be written.
bool WriteSwitch(const std::filesystem::path& iniFile, std::string_view key, bool on);

// Gives a check box or a checkable action its stored state (its own state is the default) and
// stores every change. Nothing is kept when `iniFile` is empty.
template <typename Checkable>
void KeepAcrossStarts(Checkable* control, const std::filesystem::path& iniFile,
                      std::string_view key) {
    if (iniFile.empty()) return;
    control->setChecked(ReadSwitch(iniFile, key, control->isChecked()));
    QObject::connect(control, &Checkable::toggled, control,
                     [iniFile, key](bool on) { WriteSwitch(iniFile, key, on); });
}

}  // namespace vt
