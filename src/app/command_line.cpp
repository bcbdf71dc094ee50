/*
 * Parses the program's arguments with QCommandLineParser before any QApplication exists. It
 * registers the program's own options plus Qt's options, hidden from the help so they are accepted
 * and left to the QApplication. Errors print the usage to standard error and return kExitUsage;
 * --help and --version print to standard output and return kExitAnswered; otherwise only the
 * --capture flag is returned.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <cstdio>

#include "veltrace_config.h"

namespace vt {
namespace {

// Options the QApplication takes itself: accepted here, not shown in the help.
const char* const kQtValueOptions[] = {"platform",        "platformpluginpath",
                                       "platformtheme",   "plugin",
                                       "qwindowgeometry", "qwindowicon",
                                       "qwindowtitle",    "display",
                                       "geometry",        "style",
                                       "stylesheet",      "session"};
const char* const kQtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Value options are added with a value name, so they take an argument as in "-platform xcb".
// Switches take none.
void AddQtOptions(QCommandLineParser& parser) {
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

std::variant<CommandLine, int> ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options have one dash and long names (-platform); so does ours in that form.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("框选屏幕上的区域，识别其中的文字（按 F4 或“截图(F4)”按钮开始截图）。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助并退出。"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("显示版本并退出。"));
    const QCommandLineOption capture(
        QStringLiteral("capture"),
        QStringLiteral("在本会话中已运行的程序里开始截图；没有运行的程序时，启动程序后截图。"));
    parser.addOptions({help, version, capture});
    AddQtOptions(parser);

    const QString program = QStringLiteral("veltrace");
    // The help text is built before parsing, and the placeholder for the program name is replaced
    // with "veltrace".
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
    QString wrong;
    if (!parser.parse(arguments)) {
        // Unknown option names are reported when present; otherwise the parser's own error text
        // (such as a missing value) is used.
        wrong = parser.unknownOptionNames().isEmpty()
                    ? parser.errorText()
                    : QStringLiteral("未知的选项：") +
                          parser.unknownOptionNames().join(QStringLiteral(", "));
    } else if (!parser.positionalArguments().isEmpty()) {
        wrong =
            QStringLiteral("多余的参数：") + parser.positionalArguments().join(QLatin1Char(' '));
    }
    if (!wrong.isEmpty()) {
        Print(stderr, program + QStringLiteral(": ") + wrong + QLatin1Char('\n') + usage);
        return kExitUsage;
    }
    // Help is checked before version, so giving both prints the help only.
    if (parser.isSet(help)) {
        Print(stdout, usage);
        return kExitAnswered;
    }
    if (parser.isSet(version)) {
        Print(stdout, program + QLatin1Char(' ') + QString::fromLatin1(config::kVersion) +
                          QLatin1Char('\n'));
        return kExitAnswered;
    }
    // Qt's hidden options are parsed but not returned here.
    return CommandLine{parser.isSet(capture)};
}

}  // namespace vt
