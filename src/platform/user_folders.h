#pragma once
// The running user's folders (XDG base directories) and where the program keeps its files.

#include <filesystem>

namespace vt {

// $HOME, or the home directory of the user database when it is unset.
std::filesystem::path HomeDirectory();

// $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_STATE_HOME when set to an absolute path, otherwise
// ~/.local/share, ~/.config and ~/.local/state.
std::filesystem::path UserDataDirectory();
std::filesystem::path UserConfigDirectory();
std::filesystem::path UserStateDirectory();

// The local OCR service's CA and server certificate: <data>/veltrace/certs.
std::filesystem::path ServiceCertificateDirectory();
// The log of the local OCR service when the program starts it: <state>/veltrace/ocrd.log.
std::filesystem::path ServiceLogFile();

// Where log.ini and the saved results live.
struct UserFileLocations {
    std::filesystem::path settingsDirectory;  // holds log.ini
    std::filesystem::path resultDirectory;    // the save command's files
    bool besideProgram = true;
};

// Beside the program when the user can write its folder; otherwise log.ini in
// <config>/veltrace and the results in the Veltrace folder of `documentsDirectory`. An installed
// program's folder (/usr/bin) is not the user's to write to even when root runs it.
UserFileLocations ChooseUserFileLocations(const std::filesystem::path& programDirectory,
                                          const std::filesystem::path& documentsDirectory);

// Creates `directory` and its missing parents, new ones readable by the user only. True when it
// exists as a directory afterwards.
bool MakePrivateDirectory(const std::filesystem::path& directory);

}  // namespace vt
