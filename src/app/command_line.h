#pragma once
// The program's command line, read before the QApplication exists: `--help` and `--version`
// are answered without a display, a window, certificates or the service.

#include <QStringList>
#include <variant>

namespace vt {

struct CommandLine {
    bool capture = false;  // --capture: start a capture in the session's program
};

// Exit codes of a command line answered without starting the program.
inline constexpr int kExitAnswered = 0;
inline constexpr int kExitUsage = 2;

// Reads `arguments` (the program's name first). Returns the options, or an exit code once the
// command line has been answered: the help or version text on standard output (kExitAnswered),
// or what is wrong and the usage on standard error (kExitUsage). Qt's own options (-platform,
// -display, ...) pass through to the QApplication.
std::variant<CommandLine, int> ReadCommandLine(const QStringList& arguments);

}  // namespace vt
