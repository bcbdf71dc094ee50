// The main window under big answers: a real recognition job (HTTPS fixture, sandboxed engine)
// appends its lines to a real main window, and each case reports the time from the job's start
// until the box and the clipboard hold the whole text, the longest time the window's thread was
// busy without handling events (the freeze), and how much the process's peak memory grew.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "platform/curl/curl_request_object.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/message_box.h"
#include "platform/script/sandboxed_script_engine.h"
#include "recognition/recognition_job.h"
#include "support/https_fixture.h"

namespace vt {
namespace {

constexpr char kEndpoint[] = "/rest/2.0/ocr/v1/accurate_basic";

// An answer whose words_result holds `lines` (ASCII, so the box's text is the same bytes).
std::string Answer(const std::vector<std::string>& lines) {
    std::string answer = R"({"log_id":1,"words_result_num":)" + std::to_string(lines.size()) +
                         R"(,"words_result":[)";
    for (size_t i = 0; i < lines.size(); ++i) {
        answer.append(i ? "," : "").append(R"({"words":")").append(lines[i]).append("\"}");
    }
    return answer + "]}";
}

std::vector<std::string> NumberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("Line " + std::to_string(i + 1) + ": the quick brown fox jumps over");
    }
    return lines;
}

// One run of `length` letters with no break opportunity, or words of five letters and a space.
std::string LongLine(size_t length, bool spaced) {
    std::string line(length, 'a');
    for (size_t i = 0; i < length; ++i) {
        line[i] = spaced && i % 6 == 5 ? ' ' : static_cast<char>('a' + i % 26);
    }
    return line;
}

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// Lets the peak resident size start again from the current one.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct RunFigures {
    double seconds = 0;
    double longestFreezeMs = 0;
    double peakGrowthMb = 0;
    bool textComplete = false;
};

// One image-mode job with `answer` against a fresh main window.
RunFigures RunJob(test::HttpsFixture& fixture, const std::string& answer,
                  const std::string& expectedText) {
    ProcessValues values;
    QtClipboard clipboard;
    ShellServices services;
    services.values = &values;
    services.clipboard = &clipboard;
    MainWindow window(services);
    window.show();
    QApplication::clipboard()->clear();
    QApplication::processEvents();

    CurlSettings settings;
    settings.extraCaFile = test::SharedTestCertificates().CaFile();
    CurlRequestObjectFactory requestObjects(settings);
    WorkerContext context;
    context.window = &window.WorkerServices();
    context.values = &values;
    context.requestObjects = &requestObjects;
    context.scriptEngines = SandboxedScriptEngines();
    context.service = {"https", "127.0.0.1", fixture.Port()};
    values.imageBytes.Set(Bytes(16, 1));
    fixture.Reply(kEndpoint, {200, {}, answer});

    // A tick every 2 ms shows how long the window's thread went without handling events.
    RunFigures figures;
    QElapsedTimer sinceTick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.longestFreezeMs =
            std::max(figures.longestFreezeMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QEventLoop loop;
    const long rssBefore = StatusKilobytes("VmRSS:");
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    sinceTick.start();
    ticker.start(2);
    std::thread job([&] {
        RecognitionJob(context, kImageMode);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    job.join();
    QApplication::processEvents();
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticker.stop();
    figures.peakGrowthMb = static_cast<double>(StatusKilobytes("VmHWM:") - rssBefore) / 1024;
    const QString expected = QString::fromStdString(expectedText);
    figures.textComplete = window.Controls().resultBox->toPlainText() == expected &&
                           QApplication::clipboard()->text() == expected;
    window.Destroy();
    return figures;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// Runs jobs with an answer of `lines`, after which the box and the clipboard must hold
// `expected`.
void Measure(benchmark::State& state, const std::vector<std::string>& lines,
             const std::string& expected) {
    test::HttpsFixture fixture;
    const std::string answer = Answer(lines);
    RunFigures worst;
    for (auto _ : state) {
        const RunFigures run = RunJob(fixture, answer, expected);
        if (!run.textComplete) {
            state.SkipWithError("the box or the clipboard does not hold the whole text");
            break;
        }
        state.SetIterationTime(run.seconds);
        worst.longestFreezeMs = std::max(worst.longestFreezeMs, run.longestFreezeMs);
        worst.peakGrowthMb = std::max(worst.peakGrowthMb, run.peakGrowthMb);
    }
    state.counters["freeze_ms"] = worst.longestFreezeMs;
    state.counters["peak_growth_MB"] = worst.peakGrowthMb;
    state.counters["answer_MB"] = static_cast<double>(answer.size()) / (1 << 20);
}

// Many short lines: the box and the clipboard take each line (goals: 2,000 lines under 0.5 s,
// 20,000 under 3 s).
void BM_ManyLines(benchmark::State& state) {
    const std::vector<std::string> lines = NumberedLines(static_cast<int>(state.range(0)));
    Measure(state, lines, Joined(lines));
}

// One long line with no break opportunity (goal at 1 MB: under 0.5 s).
void BM_OneUnbrokenLine(benchmark::State& state) {
    const std::string line = LongLine(static_cast<size_t>(state.range(0)), false);
    Measure(state, {line}, line);
}

// One long line of short words, for comparison.
void BM_OneLineOfWords(benchmark::State& state) {
    const std::string line = LongLine(static_cast<size_t>(state.range(0)), true);
    Measure(state, {line}, line);
}

// An answer beyond what the job reads (about 20 MB of lines): no lines arrive, and the window
// must neither freeze (goal: no freeze over 100 ms) nor hold many copies of it (goal: peak
// growth a few times the answer's size).
void BM_OversizedAnswer(benchmark::State& state) {
    Measure(
        state,
        std::vector<std::string>(static_cast<size_t>(state.range(0)) / 1000, std::string(984, 'x')),
        "");
}

BENCHMARK(BM_ManyLines)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OneUnbrokenLine)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OneLineOfWords)
    ->Arg(1 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OversizedAnswer)
    ->Arg(20 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vt

// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise; messages are confirmed
// at once.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vt::SetMessageBoxHook([](const vt::Text&, vt::MessageIcon, const vt::Text&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
