#pragma once
// The user's switches kept across starts: the section "settings" of log.ini, beside the token
// store's sections (which stay as they are), one key a switch, "1" for on and "0" for off.

#include <QObject>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace vt {

namespace setting {
inline constexpr std::string_view kKeepLineBreaks = "keep_line_breaks";          // 保留换行
inline constexpr std::string_view kCompressImage = "compress_image";             // 选择框1
inline constexpr std::string_view kHideWhileCapturing = "hide_while_capturing";  // 截图
inline constexpr std::string_view kNotifyWhenDone = "notify_when_done";  // 识别完成后通知
}  // namespace setting

// The stored switch; `byDefault` when log.ini does not hold it (no file, no key, another value).
bool ReadSwitch(const std::filesystem::path& iniFile, std::string_view key, bool byDefault);
// Stores the switch; false when log.ini could not be written.
bool WriteSwitch(const std::filesystem::path& iniFile, std::string_view key, bool on);

// The switches of one main window. Nothing is kept when the file is empty.
class KeptSwitches {
  public:
    explicit KeptSwitches(std::filesystem::path iniFile) : iniFile_(std::move(iniFile)) {}

    // Gives a check box or a checkable action its stored state (its own state is the default)
    // and stores every change.
    template <typename Checkable>
    void Keep(Checkable* control, std::string_view key) {
        if (iniFile_.empty()) return;
        kept_.push_back({[control] { return control->isChecked(); }, key, control->isChecked()});
        control->setChecked(ReadSwitch(iniFile_, key, control->isChecked()));
        QObject::connect(control, &Checkable::toggled, control,
                         [iniFile = iniFile_, key](bool on) { WriteSwitch(iniFile, key, on); });
    }

    // Stores again each switch that log.ini no longer holds as it is: the token store deletes a
    // stale log.ini before the program ends.
    void StoreMissing() const;

  private:
    struct Kept {
        std::function<bool()> isOn;
        std::string_view key;
        bool byDefault;
    };
    std::filesystem::path iniFile_;
    std::vector<Kept> kept_;
};

}  // namespace vt
