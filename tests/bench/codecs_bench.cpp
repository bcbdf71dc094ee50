// Base64 and URL encoding of whole-screen BMPs (8 MB at 1920x1080, 33 MB at 3840x2160). Each
// iteration also copies the same input with memcpy; the counter vs_memcpy is the codec's speed as
// a share of memcpy's in the same run, next to the goal for it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "codecs/base64.h"
#include "codecs/url_encode.h"
#include "platform/large_buffers.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 32-bit BMP of the given screen size is 54 + 4*w*h bytes; random pixels defeat any shortcut.
vt::Bytes ScreenBmp(int width, int height) {
    vt::Bytes data(54 + size_t(4) * width * height);
    std::mt19937 rng(1);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    return data;
}

const vt::Bytes& Input(int which) {
    static const vt::Bytes fullHd = ScreenBmp(1920, 1080);
    static const vt::Bytes uhd = ScreenBmp(3840, 2160);
    return which == 0 ? fullHd : uhd;
}

const char* Label(const benchmark::State& state) {
    return state.range(0) == 0 ? "1920x1080 BMP" : "3840x2160 BMP";
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The time this thread has run, which leaves out the time it waited for a CPU: on a shared
// machine the wall-clock share swings with the other load.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Times `encode` on `input`, and memcpy of the same bytes beside it in every iteration; the
// shares are given by the wall clock (vs_memcpy) and by the thread's own time (vs_memcpy_cpu).
template <typename Encode>
void MeasureBesideMemcpy(benchmark::State& state, std::string_view input, double goal,
                         Encode encode) {
    std::vector<char> copy(input.size());
    double encodeSeconds = 0, copySeconds = 0;
    double encodeCpu = 0, copyCpu = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double startCpu = ThreadSeconds();
        const vt::Text out = encode();
        benchmark::DoNotOptimize(out.data());
        const Clock::time_point encoded = Clock::now();
        const double encodedCpu = ThreadSeconds();
        std::memcpy(copy.data(), input.data(), input.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const Clock::time_point copied = Clock::now();
        const double copiedCpu = ThreadSeconds();
        state.SetIterationTime(Seconds(encoded - start));
        encodeSeconds += Seconds(encoded - start);
        copySeconds += Seconds(copied - encoded);
        encodeCpu += encodedCpu - startCpu;
        copyCpu += copiedCpu - encodedCpu;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.counters["vs_memcpy"] = copySeconds / encodeSeconds;
    state.counters["vs_memcpy_cpu"] = copyCpu / encodeCpu;
    state.counters["goal"] = goal;
    state.SetLabel(Label(state));
}

void BM_Base64Encode(benchmark::State& state) {
    const vt::Bytes& in = Input(static_cast<int>(state.range(0)));
    MeasureBesideMemcpy(state,
                        std::string_view(reinterpret_cast<const char*>(in.data()), in.size()), 0.5,
                        [&] { return vt::Base64Encode(in); });
}

// The recognition request's path: URL encoding of the Base64 text with both switches on.
void BM_UrlEncodeBase64Text(benchmark::State& state) {
    const vt::Text text = vt::Base64Encode(Input(static_cast<int>(state.range(0))));
    MeasureBesideMemcpy(state, text, 0.25, [&] { return vt::UrlEncode(text, true, true); });
}

// Other input: text in which every third byte must be escaped.
void BM_UrlEncodeMixedText(benchmark::State& state) {
    vt::Text text(Input(static_cast<int>(state.range(0))).size() / 4, 'a');
    for (size_t i = 0; i < text.size(); i += 3) text[i] = ' ';
    MeasureBesideMemcpy(state, text, 0, [&] { return vt::UrlEncode(text, true, true); });
}

BENCHMARK(BM_Base64Encode)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrlEncodeBase64Text)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrlEncodeMixedText)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The program keeps large buffers on the heap; measure under the same allocator settings.
int main(int argc, char** argv) {
    vt::KeepLargeBuffersOnHeap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
