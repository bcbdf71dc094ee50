// Recognition quality of veltrace-ocrd on rendered screen content, group by group, next to an
// older build of the service (--old), a peer that runs the same models on ONNX Runtime (--peer)
// and the tesseract command line: character accuracy, word
// spaces, empty answers, garbage lines and latency; then wall time, CPU time and accuracy on one
// word, a small region, a 1920x1080 and a 3840x2160 screen, and the services' memory. Prints a
// table; asserts nothing.
//
// Usage: ocr_quality [--old OLD_VELTRACE_OCRD] [--peer PEER_READER_SH] [--corpus DIR]
//                    [--rounds N] [--group TEXT]
// (--corpus: also the real application screens in DIR, from real_screens/make_corpus.sh)
// (--group: only the groups whose name holds TEXT, and no latency or memory figures)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codecs/base64.h"
#include "codecs/text_between.h"
#include "codecs/url_encode.h"
#include "service/https_client.h"
#include "service/service_process.h"
#include "service/text_images.h"

namespace vt::ocrd::test {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// One scored picture. Cases that share `group` are averaged into one row of the report, `name`
// identifies the case in the stderr lines, and `expected` is what ScoreOf compares the reader's
// lines against.
struct Case {
    std::string group;
    std::string name;
    QImage picture;
    Lines expected;  // the whole lines the picture shows, in reading order
};

// ---- the cases ---------------------------------------------------------------------------

const Lines kChineseUi = {"文件  编辑  视图  工具  帮助", "确定要删除选中的三个文件吗？",
                          "此操作无法撤销，请谨慎选择。", "保存设置后重新启动程序即可生效"};
const Lines kCode = {
    "int main(int argc, char** argv) {", "    std::vector<int> values = {1, 2, 3};",
    "    for (auto& v : values) total += v * 2;", "    return total > 10 ? 0 : 1;  // done", "}"};
const Lines kMixed = {"会议纪要 Meeting notes 2024", "下载地址 Download page",
                      "版本 Version 5.3 已发布",
                      "识别服务在本机回环地址上运行，使用 HTTPS 和本地证书。"};
const Lines kSmall = {"设置  Settings  帮助  Help", "已保存到 C:/Users/demo/Documents",
                      "共 12 项，已选择 3 项", "Last modified: 2024-03-18 14:25"};
// FramedBox picks these lines and kBox's by index, so reordering or removing a line here changes
// both what it draws and what it expects.
const Lines kTerminal = {"$ make -j2 all", "[ 42%] Building CXX object src/main.cpp.o",
                         "[100%] Linking CXX executable veltrace", "$ ./veltrace --version",
                         "veltrace 0.3 (build 2024)"};
const Lines kBox = {"保存更改", "是否保存对文档的更改？", "Save changes before closing?"};

// Forwards everything to RenderScene. Plain passes the same colour as `paper` and `paperEnd`,
// while the gradient cases pass two different colours; `margin` and `spacing` default to -1 and
// 2.0 unless a caller overrides them, as ScreenOf does.
QImage Scene(const Lines& lines, const QString& family, int size, QRgb ink, QRgb paper,
             QRgb paperEnd, int margin = -1, double spacing = 2.0) {
    return RenderScene({lines, family, size, ink, paper, paperEnd, margin, spacing});
}

// Shorthand for a scene on one flat colour, with Scene's default margin and line spacing.
QImage Plain(const Lines& lines, const QString& family, int size, QRgb ink, QRgb paper) {
    return Scene(lines, family, size, ink, paper, paper);
}

// Terminal lines above and below a framed dialog box, the capture cutting the last terminal
// line in half: the box text and the whole terminal lines are expected.
Case FramedBox() {
    QImage top = Plain({kTerminal[0], kTerminal[1]}, "DejaVu Sans Mono", 14, 0xD0D0D0, 0x1E1E1E);
    QImage box = Plain(kBox, "Noto Sans CJK SC", 15, 0x202020, 0xF0F0F0);
    QImage bottom = Plain({kTerminal[2], kTerminal[3], kTerminal[4]}, "DejaVu Sans Mono", 14,
                          0xD0D0D0, 0x1E1E1E);
    // The box is drawn 40 pixels in from the left, so 80 leaves the same gap on its right. The
    // canvas is as wide as the widest of the three parts.
    int width = std::max({top.width(), box.width() + 80, bottom.width()});
    // 20 is the 10-pixel gap above the box plus the 10 below it. The picture is cut shorter
    // further down.
    QImage picture(width, top.height() + box.height() + 20 + bottom.height(), QImage::Format_RGB32);
    picture.fill(0x1E1E1E);
    QPainter painter(&picture);
    painter.drawImage(0, 0, top);
    painter.drawImage(40, top.height() + 10, box);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // One pixel outside the box on every side: a 1-pixel pen rectangle of width w+1 covers w+2
    // pixels, so it runs from x 39 to 40+box.width().
    painter.drawRect(39, top.height() + 9, box.width() + 1, box.height() + 1);
    painter.drawImage(0, top.height() + box.height() + 20, bottom);
    painter.end();
    // The last terminal line (step 28, glyphs 14 high from 14 + 28 * 2) cut through its middle.
    int cut = top.height() + box.height() + 20 + 14 + 2 * 28 + 8;
    // kTerminal[4] is the half-cut line and is left out, so a reader gains nothing for guessing it
    // or reading a fragment of it. The box lines are expected between the terminal lines, in the
    // order they appear on screen.
    return {"framed box",
            "box between terminal lines, last one cut",
            picture.copy(0, 0, width, cut),
            {kTerminal[0], kTerminal[1], kBox[0], kBox[1], kBox[2], kTerminal[2], kTerminal[3]}};
}

// Takes the layout Plain produces at the default spacing of 2.0: the first line's glyphs start at
// `size` and each line is 2*size below the last. For kMixed at 16 px: lastTop = 16 + 3*32 = 112,
// cut = 112 + 8 + 2 = 122.
Case HalfCut(const Lines& lines, int size) {
    QImage picture = Plain(lines, "Noto Sans CJK SC", size, 0x202020, 0xFFFFFF);
    int lastTop = size + (static_cast<int>(lines.size()) - 1) * size * 2;
    int cut = lastTop + size / 2 + size / 8;  // through the middle of the last line's glyphs
    return {"half-cut last line", std::to_string(size) + " px",
            picture.copy(0, 0, picture.width(), cut), Lines(lines.begin(), lines.end() - 1)};
}

// Labels at the left and values right-aligned at the right edge, row by row (a settings page, a
// menu with its shortcuts): each row is one line, label then value.
Case Rows(const std::string& name, const std::vector<std::pair<std::string, std::string>>& rows,
          int width, int size, QRgb ink, QRgb paper) {
    // Height is 2*size per row plus one `size` of margin; for example, 4 rows at 15 px give 135
    // pixels.
    QImage picture(width, size * 2 * static_cast<int>(rows.size()) + size, QImage::Format_RGB32);
    picture.fill(paper);
    QPainter painter(&picture);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(ink));
    QFontMetrics metrics(font);
    Lines expected;
    // Places the first baseline so the glyphs sit around 1.5*size from the top; each later row is
    // 2*size lower.
    int baseline = size * 3 / 2 + metrics.ascent() / 2;
    for (const auto& [label, value] : rows) {
        QString right = QString::fromStdString(value);
        painter.drawText(size, baseline, QString::fromStdString(label));
        // Right-aligns the value so that it ends `size` pixels from the right edge, mirroring the
        // label's left margin.
        painter.drawText(width - size - metrics.horizontalAdvance(right), baseline, right);
        // The expected line joins label and value with a single space, however wide the gap on
        // screen. SqueezedSpaces turns any run of spaces in the answer into one, so the spaced
        // score can match it.
        expected.push_back(label + " " + value);
        baseline += size * 2;
    }
    painter.end();
    return {"rows of a form", name, picture, expected};
}

// Group names repeat on purpose. Cases with the same group are averaged together, and PrintGroups
// orders its rows by the first case of each group in this list.
std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"clean Chinese UI", "15 px", Plain(kChineseUi, "Noto Sans CJK SC", 15, 0x1F1F1F, 0xF5F5F5),
         kChineseUi},
        {"clean Chinese UI", "18 px, grey ground",
         Plain(kChineseUi, "Noto Sans CJK SC", 18, 0x333333, 0xE8E8E8), kChineseUi},
        {"English code", "light, 14 px", Plain(kCode, "DejaVu Sans Mono", 14, 0x202020, 0xFFFFFF),
         kCode},
        {"English code", "dark theme, 15 px",
         Plain(kCode, "Noto Sans Mono CJK SC", 15, 0xD4D4D4, 0x1E1E1E), kCode},
        {"mixed serif and sans", "serif 16 px",
         Plain(kMixed, "Noto Serif CJK SC", 16, 0x111111, 0xFFFFFF), kMixed},
        {"mixed serif and sans", "sans 16 px",
         Plain(kMixed, "Noto Sans CJK SC", 16, 0x111111, 0xFFFFFF), kMixed},
        {"mixed serif and sans", "DejaVu Serif 15 px",
         Plain(kMixed, "DejaVu Serif", 15, 0x111111, 0xFFFFFF), kMixed},
        {"small text", "11 px", Plain(kSmall, "Noto Sans CJK SC", 11, 0x202020, 0xFFFFFF), kSmall},
        {"small text", "12 px", Plain(kSmall, "Noto Sans CJK SC", 12, 0x202020, 0xFFFFFF), kSmall},
        {"light on dark", "grey on black",
         Plain(kMixed, "Noto Sans CJK SC", 15, 0xE0E0E0, 0x1E1E1E), kMixed},
        {"light on dark", "white on blue",
         Plain(kChineseUi, "Noto Sans CJK SC", 15, 0xFFFFFF, 0x2B579A), kChineseUi},
        {"coloured", "orange on blue", Plain(kMixed, "Noto Sans CJK SC", 16, 0xF08C1E, 0x1E4FA0),
         kMixed},
        {"coloured", "green on purple",
         Plain(kChineseUi, "Noto Sans CJK SC", 15, 0x7CFC00, 0x5B2C83), kChineseUi},
        {"coloured", "red on yellow", Plain(kSmall, "Noto Sans CJK SC", 14, 0xC00000, 0xFFE066),
         kSmall},
        {"coloured", "blue on light green",
         Plain(kCode, "DejaVu Sans Mono", 14, 0x1040C0, 0xD8F5D0), kCode},
        {"gradient", "white to blue, 4 px margin",
         Scene(kMixed, "Noto Sans CJK SC", 16, 0x101010, 0xFFFFFF, 0x6FA8DC, 4), kMixed},
        {"gradient", "orange to purple, light text",
         Scene(kChineseUi, "Noto Sans CJK SC", 16, 0xFFFFFF, 0xE69138, 0x674EA7, 4), kChineseUi},
        {"gradient", "grey to black, code",
         Scene(kCode, "DejaVu Sans Mono", 14, 0xF0F0F0, 0x777777, 0x000000, 4), kCode},
        FramedBox(),
        {"scaled 75% and 150%", "75%", Plain(kMixed, "Noto Sans CJK SC", 12, 0x111111, 0xFFFFFF),
         kMixed},
        {"scaled 75% and 150%", "150%", Plain(kMixed, "Noto Sans CJK SC", 24, 0x111111, 0xFFFFFF),
         kMixed},
        {"scaled 75% and 150%", "code 75%",
         Plain(kCode, "DejaVu Sans Mono", 11, 0x202020, 0xFFFFFF), kCode},
        {"scaled 75% and 150%", "code 150%",
         Plain(kCode, "DejaVu Sans Mono", 21, 0x202020, 0xFFFFFF), kCode},
        HalfCut(kMixed, 16),
        HalfCut(kChineseUi, 15),
        Rows("settings, values right-aligned",
             {{"外观主题", "跟随系统"},
              {"正文字号", "15"},
              {"工具栏位置", "右侧"},
              {"Autosave interval", "5 min"}},
             640, 15, 0x202020, 0xFFFFFF),
        Rows("menu with shortcuts, dark",
             {{"复制", "Ctrl+C"},
              {"粘贴为纯文本", "Ctrl+Shift+V"},
              {"Select all", "Ctrl+A"},
              {"跳转到行", "Ctrl+G"}},
             360, 14, 0xE8E8E8, 0x2D2D30),
    };
    return cases;
}

// The pictures of a corpus folder (real_screens/make_corpus.sh): NAME.png with the lines it
// shows in NAME.txt, grouped by the kind NAME starts with (chromium, xterm, gtk, cut).
std::vector<Case> CorpusCases(const std::string& folder) {
    std::vector<Case> cases;
    QDir dir(QString::fromStdString(folder));
    // QDir::Name sorts the files, so the cases come in the same order on every run.
    for (const QString& file : dir.entryList({"*.png"}, QDir::Files, QDir::Name)) {
        // Drops the ".png" suffix; NAME.txt is then looked up beside the picture.
        QString name = file.chopped(4);
        // When NAME.txt is missing the stream reads nothing and `expected` stays empty. Accuracy
        // then gives 1 only if the reader also returns nothing, and 0 otherwise.
        std::ifstream truth(folder + "/" + name.toStdString() + ".txt");
        Lines expected;
        for (std::string line; std::getline(truth, line);) {
            // Lines made only of spaces (or empty) are not expected text.
            if (line.find_first_not_of(' ') != std::string::npos) expected.push_back(line);
        }
        // The group is the part of NAME before its first '-'; a file named like "xterm-build.png"
        // falls in "real: xterm". Converting to RGB32 puts these pictures in the same format as
        // the rendered cases.
        cases.push_back({"real: " + name.section('-', 0, 0).toStdString(), name.toStdString(),
                         QImage(dir.filePath(file)).convertToFormat(QImage::Format_RGB32),
                         expected});
    }
    return cases;
}

// ---- measures ----------------------------------------------------------------------------

std::u32string Ucs4(const std::string& text, bool keepSpaces) {
    // Flattens text to code points for the edit distance. Newlines are always dropped. Space, tab
    // and the ideographic space U+3000 are dropped, or all become U' ' when `keepSpaces` is set.
    std::u32string out;
    for (uint c : QString::fromStdString(text).toUcs4()) {
        bool space = c == ' ' || c == '\t' || c == 0x3000;
        if (c == '\n' || (space && !keepSpaces)) continue;
        out.push_back(space ? U' ' : static_cast<char32_t>(c));
    }
    return out;
}

// One minus edit distance per expected character, floored at 0. With 10 expected characters, a
// distance of 3 gives 0.7 and a distance of 15 gives 0 rather than -0.5. An empty expectation
// scores 1 only against an empty answer.
double Accuracy(const std::u32string& expected, const std::u32string& got) {
    if (expected.empty()) return got.empty() ? 1.0 : 0.0;
    return std::max(0.0, 1.0 - static_cast<double>(EditDistance(expected, got)) / expected.size());
}

// The separator goes only between pieces once something has been written, never before the first.
std::string Joined(const Lines& lines, const char* separator) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : separator) + line;
    return out;
}

// Runs of spaces as one, as the expected text is written.
std::string SqueezedSpaces(const std::string& line) {
    // Drops leading spaces (out is still empty), keeps one space of each run, and trims the end: "
    // a   b " becomes "a b". Only ' ' is squeezed; tabs pass through unchanged.
    std::string out;
    for (char c : line) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Character accuracy of the lines in any order: both sides sorted, so that the order in which
// side-by-side blocks are read does not count.
double AnyOrderAccuracy(const Lines& expected, const Lines& got) {
    // Each line loses its whitespace, the lines are sorted by code point, and each is joined with
    // a trailing U'\n'. Line breaks therefore still cost when they are missing or extra. For
    // example, expected {"b","a"} and got {"a","b"} both become "a\nb\n" and score 1.0.
    auto sorted = [](const Lines& lines) {
        std::vector<std::u32string> characters;
        for (const std::string& line : lines) characters.push_back(Ucs4(line, false));
        std::sort(characters.begin(), characters.end());
        std::u32string joined;
        for (const std::u32string& line : characters) joined += line + U'\n';
        return joined;
    };
    return Accuracy(sorted(expected), sorted(got));
}

// One reader's result on one case. `ms` is filled by PrintGroups with the median over its rounds.
struct Score {
    double accuracy = 0;          // whitespace removed
    double spacedAccuracy = 0;    // spaces kept (runs as one), lines separated
    double anyOrderAccuracy = 0;  // whitespace removed, lines in any order
    bool empty = false;           // nothing read where text is visible
    int garbageLines = 0;         // answered lines that match no expected line
    double ms = 0;
};

Score ScoreOf(const Lines& expected, const Lines& got, double ms) {
    Score score;
    score.ms = ms;
    // Every line run together without whitespace, so line breaks and spacing cost nothing here.
    score.accuracy = Accuracy(Ucs4(Joined(expected, ""), false), Ucs4(Joined(got, ""), false));
    score.anyOrderAccuracy = AnyOrderAccuracy(expected, got);
    Lines expectedSpaced, gotSpaced;
    for (const auto& line : expected) expectedSpaced.push_back(SqueezedSpaces(line));
    for (const auto& line : got) gotSpaced.push_back(SqueezedSpaces(line));
    // "|" marks line boundaries, so a line split or merged in the wrong place counts as an edit in
    // this score but not in `accuracy`.
    score.spacedAccuracy =
        Accuracy(Ucs4(Joined(expectedSpaced, "|"), true), Ucs4(Joined(gotSpaced, "|"), true));
    // An empty answer counts only when something was expected; a blank corpus picture answered
    // with nothing is not an empty answer.
    score.empty = got.empty() && !expected.empty();
    // Each answered line is compared with its closest expected line. It counts as garbage when
    // even the best match is below 0.5; for example "abcd" against "abxy" is exactly 0.5 and does
    // not count.
    for (const auto& line : got) {
        double best = 0;
        for (const auto& want : expected) {
            best = std::max(best, Accuracy(Ucs4(want, false), Ucs4(line, false)));
        }
        if (best < 0.5) ++score.garbageLines;
    }
    return score;
}

// ---- the readers -------------------------------------------------------------------------

struct Reader {
    // `read` returns the lines and the milliseconds that reader reports for them. `pid` stays 0
    // when no process lives on between pictures (tesseract), and CPU and memory figures are then
    // skipped for that reader.
    std::string name;
    std::function<std::pair<Lines, double>(const QImage&)> read;  // lines and milliseconds
    pid_t pid = 0;  // the process that reads, when it lives on between pictures
};

// Asks the service for a token over HTTPS, checked with the CA file. The token is cut out as the
// text between the access_token key and the scope key, so this depends on those two fields coming
// next to each other, in that order, in the JSON reply.
std::string TokenOf(const ServiceProcess& service, const CertificateDirectory& certs) {
    std::string answer =
        Get(service.port(), certs.CaFile(),
            "/oauth/2.0/token?grant_type=client_credentials&client_id="
            "Qm4TvLp8RxK2nHc7WsY3bJfA&client_secret=Zt5uNw2QeLr9Hk3VbP7mXc4JsD8yGa6F")
            .body;
    return TextBetween(answer, "\"access_token\":\"", "\",\"scope\":\"");
}

// The token is fetched once, when the reader is built, and reused for every picture. The lambda
// captures its own copies of the port, CA path, target and encoding.
Reader ServiceReader(const std::string& name, const ServiceProcess& service,
                     const CertificateDirectory& certs, Encoding encoding) {
    std::string target = "/rest/2.0/ocr/v1/accurate_basic?access_token=" + TokenOf(service, certs) +
                         "&aipSdk=Android&aipSdkVersion=1_3_3&aipDevid=bench";
    int port = service.port();
    std::string ca = certs.CaFile();
    return {name,
            [=](const QImage& picture) {
                // The picture is encoded in the chosen format, Base64-encoded and URL-escaped with
                // both switches on, the same path that codecs_bench measures.
                std::string body = "detect_direction=true&image=" +
                                   UrlEncode(Base64Encode(Encode(picture, encoding)), true, true);
                // The clock starts after the body is built, so the encoding time is left out of
                // `ms`; only the request and its reply are timed.
                auto start = Clock::now();
                Reply reply = Post(port, ca, target, body);
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                return std::pair{WordsOf(reply.body), ms};
            },
            service.pid()};
}

// The peer reader (peer_reader.sh: the same model files on ONNX Runtime), one process for the
// whole run that reads PNG files; its own time per picture. Not started when the script is not
// given or cannot start the peer (it says why).
class Peer {
  public:
    // Pipes are set up so that the child reads paths on stdin and writes answers on stdout. An
    // empty script or a failed pipe returns before fork, leaving pid_ at 0 so Running() is false.
    Peer(const std::string& script, const std::string& work) : work_(work) {
        int toPeer[2], fromPeer[2];
        if (script.empty() || pipe(toPeer) != 0 || pipe(fromPeer) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toPeer[0], 0);
            dup2(fromPeer[1], 1);
            // The child closes all four original descriptors, so its stdin sees end of file once
            // the parent closes `in_`.
            for (int fd : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]}) close(fd);
            execl("/bin/bash", "bash", script.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec fails. The parent then reads end of file instead of "ready"
            // and stops.
            _exit(127);
        }
        // The parent closes the ends it does not use. Without this, reads from `out_` would never
        // see end of file if the peer died.
        close(toPeer[0]);
        close(fromPeer[1]);
        in_ = fdopen(toPeer[1], "w");
        out_ = fdopen(fromPeer[0], "r");
        // The peer must announce itself with exactly "ready\n". Anything else, including an empty
        // string at end of file, stops it, and Running() is then false.
        if (ReadLine() != "ready\n") Stop();
    }
    ~Peer() { Stop(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Running() const { return pid_ > 0; }

    // The lambda captures `this`, so the reader works only while this Peer exists and is not
    // stopped. Each call reuses one file path, so calls must not overlap. The peer answers with
    // one JSON line holding "lines" and its own "ms".
    Reader AsReader() {
        return {"peer (ONNX Runtime, PNG)",
                [this](const QImage& picture) {
                    std::string file = work_ + "/peer-input.png";
                    picture.save(QString::fromStdString(file), "PNG");
                    std::fprintf(in_, "%s\n", file.c_str());
                    std::fflush(in_);
                    QJsonObject answer =
                        QJsonDocument::fromJson(QByteArray::fromStdString(ReadLine())).object();
                    Lines lines;
                    for (const QJsonValue& line : answer.value("lines").toArray())
                        lines.push_back(line.toString().toStdString());
                    return std::pair{lines, answer.value("ms").toDouble()};
                },
                pid_};
    }

  private:
    // Accumulates fgets chunks until a newline arrives, so a line longer than the buffer is still
    // returned whole. At end of file, or when `out_` is null, whatever was read (possibly nothing)
    // is returned.
    std::string ReadLine() {
        std::string line;
        char buffer[4096];
        while (out_ && fgets(buffer, sizeof buffer, out_)) {
            line += buffer;
            if (line.back() == '\n') break;
        }
        return line;
    }
    // Closing `in_` first gives the peer end of file on its input; SIGTERM then ends it and
    // waitpid reaps it. Everything is reset afterwards, so a second call, as from the destructor
    // after a failed start, does nothing.
    void Stop() {
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        in_ = out_ = nullptr;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

    std::string work_;
    pid_t pid_ = 0;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// The tesseract command line on the picture as PNG; `threads` 0: its default.
Reader TesseractReader(const std::string& name, const std::string& work, int threads) {
    return {name, [=](const QImage& picture) {
                std::string file = work + "/tesseract-input.png";
                picture.save(QString::fromStdString(file), "PNG");
                std::string command =
                    (threads ? "OMP_THREAD_LIMIT=" + std::to_string(threads) + " " : "") +
                    "tesseract " + file + " stdout -l chi_sim+eng 2>/dev/null";
                auto start = Clock::now();
                FILE* pipe = popen(command.c_str(), "r");
                std::string text;
                char buffer[4096];
                while (pipe && fgets(buffer, sizeof buffer, pipe)) text += buffer;
                if (pipe) pclose(pipe);
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                Lines lines;
                std::istringstream in(text);
                for (std::string line; std::getline(in, line);) {
                    if (line.find_first_not_of(" \f\r") != std::string::npos) lines.push_back(line);
                }
                return std::pair{lines, ms};
            }};
}

// Reads a field of /proc/PID/status such as "VmRSS:   123456 kB", matched as a line prefix; atol
// skips the blanks after the field name and stops at " kB", giving 123456. Returns -1 when the
// field is absent or the file cannot be read, for example once the process is gone.
long KibibytesOf(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

// ---- the report --------------------------------------------------------------------------

void PrintGroups(const std::vector<Case>& cases, const std::vector<Reader>& readers, int rounds) {
    // The map sorts groups by name, so `order` keeps the order in which groups first appear. Each
    // group gets one score list per reader, so index r lines up with `readers`.
    std::map<std::string, std::vector<std::vector<Score>>> byGroup;  // group -> reader -> cases
    std::vector<std::string> order;
    for (const Case& c : cases) {
        if (!byGroup.count(c.group)) {
            order.push_back(c.group);
            byGroup[c.group].resize(readers.size());
        }
        for (std::size_t r = 0; r < readers.size(); ++r) {
            std::vector<double> times;
            Lines got;
            // Every round reads the picture again for its time, but only the last round's lines
            // are scored.
            for (int round = 0; round < rounds; ++round) {
                auto [lines, ms] = readers[r].read(c.picture);
                got = lines;
                times.push_back(ms);
            }
            std::sort(times.begin(), times.end());
            // With an even number of rounds this takes the upper middle; with 4 rounds it is index
            // 2.
            Score score = ScoreOf(c.expected, got, times[times.size() / 2]);
            byGroup[c.group][r].push_back(score);
            // Any case short of 0.99 on either accuracy, or with a garbage line, is written to
            // stderr with the reader's lines, to show what went wrong.
            if (score.accuracy < 0.99 || score.garbageLines > 0 || score.spacedAccuracy < 0.99) {
                std::fprintf(stderr, "[%s] %s / %s: %.3f (spaces %.3f)\n    got: %s\n",
                             readers[r].name.c_str(), c.group.c_str(), c.name.c_str(),
                             score.accuracy, score.spacedAccuracy, Joined(got, " | ").c_str());
            }
        }
    }
    std::printf(
        "\nAccuracy per group (mean over its cases): acc = characters without whitespace,\n"
        "sp = with word spaces, any = lines in any order (reading order right where equal to "
        "acc),\n"
        "e = empty answers, g = garbage lines, ms = median latency\n\n");
    std::printf("%-22s", "group (cases)");
    for (const Reader& reader : readers) std::printf(" | %-32s", reader.name.c_str());
    std::printf("\n");
    for (const std::string& group : order) {
        // Reader 0's count stands for all of them: every reader gets one score per case.
        std::printf("%-18s (%zu)", group.c_str(), byGroup[group][0].size());
        for (const auto& scores : byGroup[group]) {
            double acc = 0, spaced = 0, any = 0, ms = 0;
            int empty = 0, garbage = 0;
            for (const Score& s : scores) {
                acc += s.accuracy;
                any += s.anyOrderAccuracy;
                spaced += s.spacedAccuracy;
                ms += s.ms;
                empty += s.empty;
                garbage += s.garbageLines;
            }
            double n = static_cast<double>(scores.size());
            // Accuracies and latency are means over the group's cases, while e and g are totals.
            std::printf(" | %.3f %.3f %.3f e%d g%d %5.0f", acc / n, spaced / n, any / n, empty,
                        garbage, ms / n);
        }
        std::printf("\n");
    }
}

// ---- latency, CPU time and memory -------------------------------------------------------

struct Timed {
    // A picture for the latency table, with the lines it shows, scored only in any order.
    std::string name;
    QImage picture;
    Lines expected;
};

const Lines kScreenBody = {
    "本周会议纪要：讨论了屏幕识别工具的发布计划和测试安排。",
    "The release candidate will be tagged on Friday after the review.",
    "请在周三之前提交各自模块的单元测试和基准测试结果。",
    "Performance goal: recognition latency below 300 ms for small regions.",
    "识别服务在本机回环地址上运行，使用 HTTPS 和本地证书。",
    "Open issues: font rendering on high DPI screens, clipboard bitmap format.",
    "下载地址与安装说明见项目主页，如有问题请联系维护人员。",
    "Meeting notes were approved by all participants without changes."};

// A desktop screen of 15-pixel text: a title bar, a sidebar and `columns` columns of
// `blocks` times the body lines, as the service benchmark draws a 1920x1080 one.
Timed ScreenOf(int width, int height, int columns, int blocks) {
    // With 1920x1080, 1 column and 3 blocks the body is 24 lines; 3840x2160, 2 columns and 9
    // blocks gives 72 lines in each column.
    Timed timed{std::to_string(width) + "x" + std::to_string(height) + " screen",
                QImage(width, height, QImage::Format_RGB32),
                {}};
    QImage& screen = timed.picture;
    screen.fill(0xF3F3F3);
    QPainter painter(&screen);
    painter.fillRect(0, 0, width, 40, QColor(0x2B2B2B));
    painter.fillRect(0, 40, 300, height - 40, QColor(0xE8E8E8));
    const std::string title = "文件  编辑  视图  工具  帮助   Veltrace 屏幕文字识别";
    // The title is rendered on the title bar's own colour, so no lighter box shows around it.
    painter.drawImage(12, 8, Plain({title}, "Noto Sans CJK SC", 15, 0xFFFFFF, 0x2B2B2B));
    const Lines sidebar = {"收件箱 Inbox", "已发送 Sent", "草稿箱 Drafts", "项目文档 Projects",
                           "设置 Settings"};
    painter.drawImage(10, 60, Plain(sidebar, "Noto Sans CJK SC", 15, 0x333333, 0xE8E8E8));
    // Expected order: title, then sidebar, then each column's body in turn; PrintTimed scores in
    // any order, so this order does not change the figure.
    timed.expected = {title};
    timed.expected.insert(timed.expected.end(), sidebar.begin(), sidebar.end());
    Lines body;
    for (int block = 0; block < blocks; ++block)
        body.insert(body.end(), kScreenBody.begin(), kScreenBody.end());
    for (int column = 0; column < columns; ++column) {
        // Columns start at x 330, right of the 300-pixel sidebar, and are 1700 pixels apart, so
        // the second one exists only on the wider screen.
        painter.drawImage(
            330 + column * 1700, 60,
            Scene(body, "Noto Sans CJK SC", 15, 0x202020, 0xF3F3F3, 0xF3F3F3, 10, 1.9));
        timed.expected.insert(timed.expected.end(), body.begin(), body.end());
    }
    return timed;
}

// One word, a region of a few lines, a full 1920x1080 screen and a 3840x2160 one of the same
// text size (four times the text).
std::vector<Timed> TimedPictures() {
    const Lines region = {
        "识别屏幕上的文字并复制到剪贴板", "The quick brown fox jumps over the lazy dog 123",
        "本地服务使用引擎进行识别，结果写入文本框。", "Performance goal: latency below 300 ms."};
    QImage word(120, 30, QImage::Format_RGB32);
    word.fill(0xFFFFFF);
    // "Settings" is rendered, then 30 rows starting at y 7 are taken from it (dropping its top
    // margin) and drawn 8 pixels in from the left. The temporary QPainter ends with the statement.
    QPainter(&word).drawImage(
        8, 0, Plain({"Settings"}, "Noto Sans CJK SC", 15, 0x202020, 0xFFFFFF).copy(0, 7, 110, 30));
    return {{"one word 120x30", word, {"Settings"}},
            {"region 4 lines", Plain(region, "Noto Sans CJK SC", 15, 0x000000, 0xFFFFFF), region},
            ScreenOf(1920, 1080, 1, 3),
            ScreenOf(3840, 2160, 2, 9)};
}

// Milliseconds of CPU time that process `pid` has used, user and system.
double CpuMsOf(pid_t pid) {
    // The fields are read after the last ')', because the command name in parentheses may itself
    // contain spaces or parentheses. The first field after it is field 3 (the state), so i counts
    // fields from there. Fields 14 and 15, user and system time, are in clock ticks; at 100 ticks
    // a second, 250 ticks give 2500 ms.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
        if (i >= 14) ticks += std::atof(field.c_str());  // utime, stime
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU figure is the process's CPU time across one read. It covers everything the process does
// meanwhile, and is 0 for readers without a pid.
void PrintTimed(const std::vector<Reader>& readers, int rounds) {
    std::printf(
        "\nPer picture, median of %d: wall ms / CPU ms of the reader's process / accuracy of the "
        "lines in any order\n",
        rounds);
    for (const Timed& timed : TimedPictures()) {
        std::printf("%-20s", timed.name.c_str());
        for (const Reader& reader : readers) {
            std::vector<double> wall, cpu;
            Lines got;
            for (int round = 0; round < rounds; ++round) {
                double before = reader.pid ? CpuMsOf(reader.pid) : 0;
                auto [lines, ms] = reader.read(timed.picture);
                wall.push_back(ms);
                cpu.push_back(reader.pid ? CpuMsOf(reader.pid) - before : 0);
                got = lines;
            }
            std::sort(wall.begin(), wall.end());
            std::sort(cpu.begin(), cpu.end());
            // Medians as in PrintGroups. The accuracy comes from the last round's lines, in any
            // order, because the columns of a screen may be read in a different order.
            std::printf(" | %s %6.0f %6.0f %.3f", reader.name.c_str(), wall[wall.size() / 2],
                        cpu[cpu.size() / 2], AnyOrderAccuracy(timed.expected, got));
        }
        std::printf("\n");
    }
}

int Run(int argc, char** argv) {
    std::string old, groupFilter, peerScript, corpus;
    int rounds = 1;
    // Options are taken as name-value pairs. Unknown names are ignored, and a final name with no
    // value is skipped. A value of 0 or anything non-numeric for --rounds becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--old") old = argv[i + 1];
        if (name == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (name == "--group") groupFilter = argv[i + 1];
        if (name == "--peer") peerScript = argv[i + 1];
        if (name == "--corpus") corpus = argv[i + 1];
    }
    CertificateDirectory certs;
    // Both services are started with the same flags, so new and old are compared at two threads
    // each.
    ServiceProcess current(certs, {"--quiet", "--threads", "2"});
    std::optional<ServiceProcess> previous;
    if (!old.empty())
        previous.emplace(old, certs, std::vector<std::string>{"--quiet", "--threads", "2"});
    // Tesseract is added only when the shell finds the command.
    bool tesseract = std::system("command -v tesseract >/dev/null") == 0;

    std::vector<Reader> readers = {ServiceReader("new BMP", current, certs, Encoding::CaptureBmp),
                                   ServiceReader("new JPEG", current, certs, Encoding::Jpeg)};
    if (previous) {
        readers.push_back(ServiceReader("old BMP", *previous, certs, Encoding::CaptureBmp));
        readers.push_back(ServiceReader("old JPEG", *previous, certs, Encoding::Jpeg));
    }
    // The certificate folder also serves as the scratch folder for the peer's and tesseract's PNG
    // files.
    Peer peer(peerScript, certs.path());
    if (peer.Running()) readers.push_back(peer.AsReader());
    if (tesseract) readers.push_back(TesseractReader("tesseract CLI (PNG)", certs.path(), 0));

    // A first request before any case: the idle memory figure that follows is taken after the
    // service has answered once.
    readers[0].read(Plain({"识别屏幕上的文字"}, "Noto Sans CJK SC", 15, 0, 0xFFFFFF));
    long idle = KibibytesOf(current.pid(), "VmRSS:");

    std::vector<Case> cases;
    std::vector<Case> all = Cases();
    if (!corpus.empty()) {
        for (Case& c : CorpusCases(corpus)) all.push_back(std::move(c));
    }
    // An empty filter matches every group, since find("") returns 0.
    for (Case& c : all) {
        if (c.group.find(groupFilter) != std::string::npos) cases.push_back(std::move(c));
    }
    PrintGroups(cases, readers, rounds);
    // A group filter ends the run here, so there are no latency or memory figures.
    if (!groupFilter.empty()) return 0;

    // As PNG: a 3840x2160 BMP is past the protocol's image size.
    std::vector<Reader> timedReaders = {ServiceReader("new", current, certs, Encoding::Png)};
    if (previous) timedReaders.push_back(ServiceReader("old", *previous, certs, Encoding::Png));
    if (peer.Running()) timedReaders.push_back(peer.AsReader());
    if (tesseract) timedReaders.push_back(TesseractReader("tesseract CLI", certs.path(), 0));
    // At least 3 rounds, so the medians do not rest on a single read.
    PrintTimed(timedReaders, std::max(3, rounds));

    std::printf("\nMemory (MiB): new service idle with models loaded %ld", idle / 1024);
    for (const Reader& reader : timedReaders) {
        // Readers with no lasting process (tesseract) have no memory to report.
        if (!reader.pid) continue;
        std::printf("; %s peak %ld, now %ld", reader.name.c_str(),
                    KibibytesOf(reader.pid, "VmHWM:") / 1024,
                    KibibytesOf(reader.pid, "VmRSS:") / 1024);
    }
    std::printf("\n");
    std::printf("(%d cores; tesseract CLI: -l chi_sim+eng on PNG, process start included)\n",
                static_cast<int>(std::thread::hardware_concurrency()));
    return 0;
}

}  // namespace
}  // namespace vt::ocrd::test

int main(int argc, char** argv) {
    // The offscreen platform lets the fonts and painting work without a display, unless the caller
    // has chosen a platform. The QGuiApplication must exist before any case is drawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return vt::ocrd::test::Run(argc, argv);
}
