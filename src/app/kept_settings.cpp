/*
 * Stores boolean switches as "1" or "0" in one ini section and reads them back, falling back to a
 * default for anything else; StoreMissing rewrites each kept switch whose stored value differs
 * from its control's state.
 */
#include "app/kept_settings.h"

#include "platform/ini_file.h"

namespace vt {
namespace {

constexpr std::string_view kSection = "settings";

}  // namespace

bool ReadSwitch(const std::filesystem::path& iniFile, std::string_view key, bool byDefault) {
    const Text value = ReadIniValue(iniFile, kSection, key);
    if (value == "1") return true;
    if (value == "0") return false;
    // A missing key, or a value such as "true", gives the default.
    return byDefault;
}

bool WriteSwitch(const std::filesystem::path& iniFile, std::string_view key, bool on) {
    return WriteIniValue(iniFile, kSection, key, on ? "1" : "0");
}

void KeptSwitches::StoreMissing() const {
    for (const Kept& kept : kept_) {
        const bool on = kept.isOn();
        if (ReadSwitch(iniFile_, kept.key, kept.byDefault) != on)
            WriteSwitch(iniFile_, kept.key, on);
    }
}

}  // namespace vt
