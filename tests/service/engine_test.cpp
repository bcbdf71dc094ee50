// The OCR engine's pieces as tables, and the prepared models on rendered text.

#include <gtest/gtest.h>

#include <QPainter>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <thread>

#include <unistd.h>

#include "service/engine/ctc_decode.h"
#include "service/engine/detector_input.h"
#include "service/engine/letter_case.h"
#include "service/engine/line_layout.h"
#include "service/engine/line_recognizer.h"
#include "service/engine/model_files.h"
#include "service/engine/ocr_engine.h"
#include "service/engine/single_line.h"
#include "service/engine/text_boxes.h"
#include "service/engine/text_detector.h"
#include "service/engine/text_rules.h"
#include "service/engine/word_gaps.h"
#include "service/text_images.h"

namespace vt::ocrd {
namespace {

// A copy of `image` as OpenCV holds a picture: blue, green, red.
cv::Mat AsBgr(const QImage& image) {
    QImage bgr = image.convertToFormat(QImage::Format_RGB888).rgbSwapped();
    return cv::Mat(bgr.height(), bgr.width(), CV_8UC3, bgr.bits(),
                   static_cast<std::size_t>(bgr.bytesPerLine()))
        .clone();
}

TEST(DecodeCtc, CollapsesRepeatsAndDropsBlanks) {
    // Frames of 3 classes (blank, a, b), each row the class that wins.
    struct Case {
        const char* name;
        std::vector<int> winners;
        std::vector<std::tuple<int, int, int>> symbols;  // class, first frame, last frame
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"blanks only", {0, 0, 0}, {}},
        {"a repeat is one symbol", {1, 1, 0, 2}, {{1, 0, 1}, {2, 3, 3}}},
        {"a blank between repeats makes two", {1, 0, 1}, {{1, 0, 0}, {1, 2, 2}}},
        {"adjacent different symbols", {0, 1, 2, 2, 0}, {{1, 1, 1}, {2, 2, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<float> probabilities;
        for (int winner : c.winners) {
            for (int k = 0; k < 3; ++k) probabilities.push_back(k == winner ? 0.8f : 0.1f);
        }
        auto symbols = DecodeCtc(probabilities.data(), static_cast<int>(c.winners.size()), 3);
        ASSERT_EQ(symbols.size(), c.symbols.size()) << c.name;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            auto [classIndex, first, last] = c.symbols[i];
            EXPECT_EQ(symbols[i].classIndex, classIndex) << c.name;
            EXPECT_EQ(symbols[i].firstFrame, first) << c.name;
            EXPECT_EQ(symbols[i].lastFrame, last) << c.name;
            EXPECT_FLOAT_EQ(symbols[i].confidence, 0.8f) << c.name;
        }
    }
}

TEST(DetectorInputFor, EnlargesSmallAndReducesLargePicturesAsFarAsTextStaysReadable) {
    struct Case {
        int width, height;
        int inputWidth, inputHeight;
    };
    const Case cases[] = {
        {800, 200, 800, 192},      // as it is, rounded to the stride
        {320, 80, 640, 160},       // doubled up to 640
        {100, 20, 416, 96},        // at most 4 times
        {1920, 1080, 1280, 736},   // reduced to 1280
        {3840, 2160, 2560, 1440},  // reduced to two thirds, no further
        {2560, 1440, 1696, 960},
        {8192, 8192, 1920, 1920},  // reduced to the area of a reduced 3840x2160 screen
        {15, 8192, 32, 5472},
    };
    for (const Case& c : cases) {
        DetectorInput input = DetectorInputFor(c.width, c.height);
        EXPECT_EQ(input.width, c.inputWidth) << c.width << "x" << c.height;
        EXPECT_EQ(input.height, c.inputHeight) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(input.scaleX, static_cast<double>(c.inputWidth) / c.width);
    }
}

TEST(BandsFor, SplitsOnlyInputsOfALargerAreaIntoOverlappingBands) {
    struct Case {
        int width, height;
        std::vector<int> tops;
        int rows;
    };
    const Case cases[] = {
        {1280, 736, {0}, 736},  // a reduced 16:9 screen: one band
        {736, 1280, {0}, 1280},
        {1280, 1280, {0, 544}, 736},  // a square picture: the last band ends at the bottom
        {1024, 1280, {0, 384}, 896},
    };
    for (const Case& c : cases) {
        Bands bands = BandsFor({c.width, c.height, 1, 1});
        EXPECT_EQ(bands.tops, c.tops) << c.width << "x" << c.height;
        EXPECT_EQ(bands.rows, c.rows) << c.width << "x" << c.height;
    }
}

TEST(FindTextRegions, GrowsConfidentCoresAndDropsNoise) {
    cv::Mat map(100, 200, CV_32F, cv::Scalar(0));
    map(cv::Rect(20, 40, 100, 10)).setTo(0.9);   // a line's core
    map(cv::Rect(150, 10, 2, 8)).setTo(0.9);     // a speck
    map(cv::Rect(170, 10, 3, 10)).setTo(0.9);    // a narrow glyph alone: "}"
    map(cv::Rect(150, 60, 40, 10)).setTo(0.45);  // faint: mean under the score
    map(cv::Rect(0, 90, 60, 10)).setTo(0.9);     // at the bottom edge
    auto regions = FindTextRegions(map, 2.0, 2.0, 100, 50);
    ASSERT_EQ(regions.size(), 3u);  // in the order of their top rows
    EXPECT_EQ(regions[0].core, (Box{85, 5, 87, 10}));
    // Grown by 1.6 * 100 * 10 / (2 * 110) = 7.3 map pixels, then halved.
    EXPECT_EQ(regions[1].core, (Box{10, 20, 60, 25}));
    EXPECT_EQ(regions[1].box, (Box{6, 16, 64, 29}));
    EXPECT_EQ(regions[2].core, (Box{0, 45, 30, 50}));
    EXPECT_EQ(regions[2].box.bottom, 50);  // clipped to the picture
}

TEST(WholeRegions, LeavesOutLinesCutByTheTopOrBottomEdge) {
    // Regions of a picture 100 high, {box, core, score}; those away from the edges have cores 10
    // high.
    const TextRegion middle{{10, 40, 200, 60}, {12, 45, 198, 55}, 0.9f};
    const TextRegion below{{10, 62, 200, 82}, {12, 67, 198, 77}, 0.9f};
    struct Case {
        const char* name;
        TextRegion edge;
        bool kept;
    };
    const Case cases[] = {
        {"core reaching the top", {{10, 0, 200, 12}, {12, 0, 198, 7}, 0.9f}, false},
        {"lower half of a line at the top", {{10, 0, 200, 14}, {12, 3, 198, 8}, 0.9f}, false},
        {"upper half of a line at the bottom",
         {{10, 88, 200, 100}, {12, 92, 198, 97}, 0.9f},
         false},
        {"a whole line touching the top", {{10, 0, 200, 17}, {12, 2, 198, 12}, 0.9f}, true},
        {"a whole line touching the bottom", {{10, 84, 200, 100}, {12, 88, 198, 98}, 0.9f}, true},
    };
    for (const Case& c : cases) {
        auto boxes = WholeRegions({c.edge, middle, below}, 100);
        EXPECT_EQ(boxes.size(), c.kept ? 3u : 2u) << c.name;
    }
    // A line alone: nothing to compare its height with, so only a core at the edge counts.
    EXPECT_EQ(WholeRegions({{{10, 0, 200, 14}, {12, 3, 198, 8}, 0.9f}}, 100).size(), 1u);
}

std::vector<std::vector<Box>> PiecesOf(const std::vector<TextLine>& lines) {
    std::vector<std::vector<Box>> pieces;
    for (const TextLine& line : lines) pieces.push_back(line.pieces);
    return pieces;
}

TEST(GroupIntoLines, RowsPiecesColumnsAndReadingOrder) {
    struct Case {
        const char* name;
        std::vector<Box> regions;
        std::vector<std::vector<Box>> lines;
    };
    const Case cases[] = {
        {"two lines, given bottom first",
         {{10, 40, 200, 60}, {10, 10, 180, 30}},
         {{{10, 10, 180, 30}}, {{10, 40, 200, 60}}}},
        {"close regions are one piece",
         {{120, 12, 200, 30}, {10, 10, 110, 30}},
         {{{10, 10, 200, 30}}}},
        {"a word gap makes two pieces of one line",
         {{10, 10, 100, 30}, {140, 11, 220, 31}},
         {{{10, 10, 100, 30}, {140, 11, 220, 31}}}},
        {"a sidebar beside a page is read first, then the page",
         {{300, 10, 600, 30}, {10, 15, 80, 35}, {300, 40, 600, 60}, {10, 50, 80, 70}},
         {{{10, 15, 80, 35}}, {{10, 50, 80, 70}}, {{300, 10, 600, 30}}, {{300, 40, 600, 60}}}},
        {"a title across the top comes before the columns",
         {{300, 50, 700, 70}, {10, 10, 700, 30}, {10, 50, 80, 70}},
         {{{10, 10, 700, 30}}, {{10, 50, 80, 70}}, {{300, 50, 700, 70}}}},
        {"an indented block above a closing line keeps its order",
         {{14, 10, 300, 30}, {48, 40, 300, 60}, {48, 70, 300, 90}, {14, 100, 24, 120}},
         {{{14, 10, 300, 30}}, {{48, 40, 300, 60}}, {{48, 70, 300, 90}}, {{14, 100, 24, 120}}}},
        {"a form's labels and right-aligned values are read row by row",
         {{10, 10, 60, 30},
          {500, 10, 540, 30},
          {10, 40, 90, 60},
          {510, 41, 540, 61},
          {10, 70, 100, 90},
          {500, 69, 540, 89}},
         {{{10, 10, 60, 30}, {500, 10, 540, 30}},
          {{10, 40, 90, 60}, {510, 41, 540, 61}},
          {{10, 70, 100, 90}, {500, 69, 540, 89}}}},
        {"two columns of running text on the same rows stay columns",
         {{10, 10, 600, 30}, {700, 10, 1290, 30}, {10, 40, 590, 60}, {700, 40, 1280, 60}},
         {{{10, 10, 600, 30}}, {{10, 40, 590, 60}}, {{700, 10, 1290, 30}}, {{700, 40, 1280, 60}}}},
        {"lines of different heights on one row",
         {{10, 10, 100, 40}, {105, 18, 150, 32}},
         {{{10, 10, 150, 40}}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PiecesOf(GroupIntoLines(c.regions)), c.lines) << c.name;
    }
}

TEST(GapsBefore, TheWidestEmptyRunBetweenTwoSymbolsInInkHeights) {
    auto ink = [](std::string_view columns) {  // 10 rows of ink
        InkProfile profile{{}, 10, {}};
        for (char c : columns) profile.columns.push_back(c == '#');
        return profile;
    };
    EXPECT_EQ(GapsBefore(ink("##.##.##....##"), {1, 4, 7, 12}),
              (std::vector<double>{0, 0.1, 0.1, 0.4}));
    EXPECT_EQ(GapsBefore(ink("###..#..####"), {1, 9}), (std::vector<double>{0, 0.2}));
    EXPECT_EQ(GapsBefore(ink("##....##"), {1, 3}), (std::vector<double>{0, 0.4}));  // whole gap
    // A centre inside a word gap: the gap counts before that symbol only, not after it too.
    EXPECT_EQ(GapsBefore(ink("##....##.##"), {1, 5, 10}), (std::vector<double>{0, 0.4, 0.1}));
    EXPECT_EQ(GapsBefore(ink("#"), {}), std::vector<double>{});
    // A first or last centre in the margin beside its glyph: the margin is no gap.
    EXPECT_EQ(GapsBefore(ink("....#.#.#....."), {2, 6, 12}), (std::vector<double>{0, 0.1, 0.1}));
}

TEST(InkOf, FindsTheTextBandDarkOnLightAndLightOnDark) {
    for (bool dark : {true, false}) {
        cv::Scalar ground = dark ? cv::Scalar(240, 240, 240) : cv::Scalar(30, 30, 30);
        cv::Scalar ink = dark ? cv::Scalar(20, 20, 20) : cv::Scalar(230, 230, 230);
        cv::Mat crop(20, 60, CV_8UC3, ground);
        for (int x : {5, 15, 25, 35}) crop(cv::Rect(x, 4, 3, 12)).setTo(ink);  // the line's text
        crop(cv::Rect(45, 18, 1, 2)).setTo(ink);  // a descender of the line above reaching in
        InkProfile profile = InkOf(crop);
        EXPECT_EQ(profile.height, 12) << dark;
        EXPECT_TRUE(profile.columns[6] && profile.columns[36]) << dark;
        EXPECT_FALSE(profile.columns[0] || profile.columns[10] || profile.columns[45]) << dark;
    }
}

TEST(SetLetterCase, SizeAgainstTheLinesSmallAndCapitalLetters) {
    // Each symbol read at column 4i + 2 over glyph columns 4i + 1 .. 4i + 3, its top given as
    // 't' (row 2, a capital's), 's' (row 5, a small letter's) or 'n' (row 4, too near to tell).
    struct Case {
        std::u32string read, tops, expected;
    };
    const Case cases[] = {
        {U"Userc", U"tssst", U"UserC"},      // small "c" as tall as the capitals
        {U"dmSu0", U"tssss", U"dmsuo"},      // capital "S" and zero at the small letters' height
        {U"mSuc", U"sstt", U"mSuc"},         // no capital nor ascender to measure against
        {U"dmc", U"nsn", U"dmc"},            // capitals too near the small letters' height
        {U"中文Amc", U"tttst", U"中文AmC"},  // only the size-alike forms change
        {U"AmxX", U"tsts", U"AmXx"},         // and "x", whose tops lie at its sides
    };
    for (const Case& c : cases) {
        InkProfile ink;
        ink.tops.assign(4 * c.read.size() + 4, -1);
        std::vector<LineSymbol> symbols;
        for (std::size_t i = 0; i < c.read.size(); ++i) {
            int top = c.tops[i] == U't' ? 2 : c.tops[i] == U'n' ? 4 : 5;
            for (std::size_t x = 4 * i + 1; x <= 4 * i + 3; ++x) ink.tops[x] = top;
            symbols.push_back({c.read[i], 1.0f, 4.0 * static_cast<double>(i) + 2});
        }
        SetLetterCase(ink, symbols);
        std::u32string got;
        for (const LineSymbol& symbol : symbols) got.push_back(symbol.code);
        EXPECT_EQ(ToUtf8(got), ToUtf8(c.expected)) << ToUtf8(c.read);
    }
}

TEST(FindModelFiles, NamesWhatIsMissing) {
    auto folder = std::filesystem::temp_directory_path() / "veltrace-no-models";
    std::filesystem::create_directories(folder);
    try {
        FindModelFiles(folder.string());
        ADD_FAILURE() << "no error for an empty folder";
    } catch (const ModelError& error) {
        std::string message = error.what();
        for (const char* name : {"text-detector.onnx", "line-charset.txt", "line-recognizer-"}) {
            EXPECT_NE(message.find(name), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(SingleLineBox, OnlyOneWholeLineOnAPlainGround) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int width, height;
        QRgb paper, paperEnd;
        int cutTop;  // rows taken off the top
        bool oneLine;
    };
    const Case cases[] = {
        {"a word", {"Settings"}, 120, 30, 0xFFFFFF, 0xFFFFFF, 0, true},
        {"a few words, light on dark", {"保存 Save 12"}, 200, 40, 0x1E1E1E, 0x1E1E1E, 0, true},
        {"two lines", {"Settings", "Help"}, 120, 48, 0xFFFFFF, 0xFFFFFF, 0, false},
        {"cut by the top edge", {"Settings"}, 120, 30, 0xFFFFFF, 0xFFFFFF, 14, false},
        {"on a gradient", {"Settings"}, 120, 30, 0xFFFFFF, 0x6FA8DC, 0, false},
        {"nothing but ground", {""}, 120, 30, 0xFFFFFF, 0xFFFFFF, 0, false},
        {"higher than a line", {"Settings"}, 120, 80, 0xFFFFFF, 0xFFFFFF, 0, false},
    };
    for (const Case& c : cases) {
        QImage text = test::RenderScene({c.lines, "Noto Sans CJK SC", 15,
                                         c.paper == 0xFFFFFF ? 0x202020u : 0xE0E0E0u, c.paper,
                                         c.paperEnd, 8, 1.6});
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(c.paper);
        QPainter painter(&picture);
        painter.drawImage(QRect(0, 0, c.width, c.height), text,
                          QRect(0, c.cutTop, c.width, c.height));
        painter.end();
        cv::Mat mat = AsBgr(picture);
        auto box = SingleLineBox(mat);
        EXPECT_EQ(box.has_value(), c.oneLine) << c.name;
        if (box && c.oneLine) {
            // The box holds the ink with some ground around it.
            EXPECT_LE(box->left, 8) << c.name;
            EXPECT_LT(box->Height(), c.height + 1) << c.name;
            EXPECT_GT(box->Height(), 15) << c.name;
        }
    }
}

// A copy of this build's model folder with one file cut, emptied, shortened or taken away: the
// engine refuses to start and names the file, what is wrong with it and what to do.
TEST(OcrEngine, RefusesBrokenModelFoldersNamingTheFileAndTheWayOut) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> spoil;
        const char* reason;
    };
    auto cut = [](const fs::path& file) { fs::resize_file(file, 1000); };
    auto lastLineDropped = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        in.close();
        text.erase(text.rfind('\n', text.size() - 2) + 1);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    };
    const Case cases[] = {
        {"cut recognizer", "line-recognizer-320.onnx", cut, "damaged or cut short"},
        {"cut detector", "text-detector.onnx", cut, "damaged or cut short"},
        {"empty character list", "line-charset.txt",
         [](const fs::path& file) { std::ofstream(file, std::ios::trunc); }, "is empty"},
        {"character list one short", "line-charset.txt", lastLineDropped,
         "reads 6623 characters but"},
        {"missing detector", "text-detector.onnx", [](const fs::path& file) { fs::remove(file); },
         "missing"},
    };
    for (const Case& c : cases) {
        fs::path folder =
            fs::temp_directory_path() / ("veltrace-broken-models-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::copy(VELTRACE_MODELS_DIR, folder);
        c.spoil(folder / c.file);
        try {
            OcrEngine engine(folder.string());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ModelError& error) {
            std::string message = error.what();
            for (const char* part : {c.file, c.reason, "scripts/fetch-models.sh", "--models"})
                EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
        }
        fs::remove_all(folder);
    }
}

// The prepared models of this build.
class PreparedModels : public testing::Test {
  protected:
    static RgbImage AsRgbImage(const QImage& picture) {
        cv::Mat mat = AsBgr(picture);
        RgbImage image{mat.cols, mat.rows, {}};
        for (int y = 0; y < mat.rows; ++y) {
            image.bgr.insert(image.bgr.end(), mat.ptr<std::uint8_t>(y),
                             mat.ptr<std::uint8_t>(y) + 3 * mat.cols);
        }
        return image;
    }
    static std::optional<std::vector<std::string>> Recognise(const QImage& picture) {
        static OcrEngine engine(VELTRACE_MODELS_DIR);
        return engine.Recognise(AsRgbImage(picture),
                                std::chrono::steady_clock::now() + std::chrono::seconds(60));
    }
};

TEST_F(PreparedModels, TheDetectorFindsARenderedLineWhereItIs) {
    ModelFiles files = FindModelFiles(VELTRACE_MODELS_DIR);
    EXPECT_GE(files.recognizers.size(), 2u);
    TextDetector detector(files.detector);
    QImage picture(400, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QImage line = test::RenderText({"识别屏幕文字 Screen text"}, 18, 0x000000, 0xFFFFFF);
    QPainter(&picture).drawImage(60, 40, line);
    auto regions = detector.Detect(AsBgr(picture));
    ASSERT_EQ(regions.size(), 1u);
    const Box& box = regions[0].box;
    // The ink lies within the drawn line's picture; the box holds it with a small margin.
    EXPECT_NEAR(box.left, 60 + 18, 10);
    EXPECT_NEAR(box.right, 60 + line.width() - 18, 10);
    EXPECT_NEAR(box.CentreY(), 40 + line.height() / 2, 6);
    EXPECT_LT(box.Height(), 45);
}

TEST_F(PreparedModels, TheRecognizerReadsALineAtEveryWidthFromSeveralThreads) {
    LineRecognizer recognizer(FindModelFiles(VELTRACE_MODELS_DIR));
    // 2 to 120 characters: from the narrowest copy to a line read in parts.
    std::vector<std::string> texts;
    std::vector<QImage> pictures;
    for (int repeat : {1, 4, 12, 30}) {
        std::string text;
        for (int i = 0; i < repeat; ++i) text += i % 2 ? "文字" : "Text";
        texts.push_back(text);
        pictures.push_back(
            test::RenderScene({{text}, "Noto Sans CJK SC", 20, 0, 0xFFFFFF, 0xFFFFFF, 6, 2.0}));
    }
    auto read = [&](std::size_t i) {
        QImage picture = pictures[i];
        std::u32string symbols;
        for (const LineSymbol& symbol : recognizer.Read(AsBgr(picture)))
            symbols.push_back(symbol.code);
        return ToUtf8(symbols);
    };
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(read(i), texts[i]) << i;
    // Three threads at once, each reading every width: a thread whose network another one runs
    // waits for it, and each line reads the same as alone.
    std::vector<std::vector<std::string>> got(3);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < texts.size(); ++i)
                got[t].push_back(read((i + t) % texts.size()));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < got.size(); ++t) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(got[t][i], texts[(i + t) % texts.size()]) << t << " " << i;
    }
}

// A few of the benchmark's cases, with thresholds a little under what it measures (1.000 for
// each of these at the time of writing).
TEST_F(PreparedModels, ReadsRenderedScreenContentLineByLine) {
    const std::vector<std::string> mixed = {
        "会议纪要 Meeting notes 2024", "下载地址 Download page",
        "识别服务在本机回环地址上运行，使用 HTTPS 和本地证书。"};
    const std::vector<std::string> code = {"int main(int argc, char** argv) {",
                                           "    return total > 10 ? 0 : 1;  // done"};
    struct Case {
        const char* name;
        test::TextScene scene;
        std::vector<std::string> expected;
        double minAccuracy;
    };
    const Case cases[] = {
        {"orange on blue",
         {mixed, "Noto Sans CJK SC", 16, 0xF08C1E, 0x1E4FA0, 0x1E4FA0},
         mixed,
         0.98},
        {"light text over a gradient, 4 px margin",
         {mixed, "Noto Sans CJK SC", 16, 0xFFFFFF, 0xE69138, 0x674EA7, 4},
         mixed,
         0.98},
        {"code with its spaces",
         {code, "DejaVu Sans Mono", 14, 0x202020, 0xFFFFFF, 0xFFFFFF},
         {"int main(int argc, char** argv) {", "return total > 10 ? 0 : 1; // done"},
         0.97},
        {"serif", {mixed, "Noto Serif CJK SC", 16, 0x111111, 0xFFFFFF, 0xFFFFFF}, mixed, 0.98},
        // Read without the detector: one line on a plain ground.
        {"one word", {{"Settings"}, "Noto Sans CJK SC", 15, 0x202020, 0xFFFFFF}, {"Settings"}, 1.0},
        {"a few words",
         {{"共 12 项，已选择 3 项"}, "Noto Sans CJK SC", 14, 0xE0E0E0, 0x1E1E1E},
         {"共 12 项，已选择 3 项"},
         1.0},
    };
    for (const Case& c : cases) {
        auto lines = Recognise(test::RenderScene(c.scene));
        ASSERT_TRUE(lines) << c.name;
        EXPECT_EQ(lines->size(), c.expected.size()) << c.name;
        EXPECT_GE(test::CharacterAccuracy(c.expected, *lines), c.minAccuracy) << c.name;
    }
    // A square picture, its detector input run in two bands: a line at the top, one across the
    // middle of the bands' overlap and one at the bottom are all read.
    QImage square(2000, 2000, QImage::Format_RGB32);
    square.fill(Qt::white);
    const std::vector<std::string> spread = {"第一行 First line", "中间一行 Middle line",
                                             "最后一行 Last line"};
    for (std::size_t i = 0; i < spread.size(); ++i) {
        QImage line = test::RenderText({spread[i]}, 40, 0x000000, 0xFFFFFF);
        QPainter(&square).drawImage(200, std::array{300, 1000, 1700}[i] - line.height() / 2, line);
    }
    auto banded = Recognise(square);
    ASSERT_TRUE(banded);
    EXPECT_EQ(banded->size(), spread.size());
    EXPECT_GE(test::CharacterAccuracy(spread, *banded), 0.97);
    // The last line cut through its middle by the selection is left out, not read as garbage.
    QImage whole = test::RenderScene({mixed, "Noto Sans CJK SC", 16, 0x202020, 0xFFFFFF, 0xFFFFFF});
    int lastTop = 16 + 2 * 32;
    auto lines = Recognise(whole.copy(0, 0, whole.width(), lastTop + 10));
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, std::vector<std::string>(mixed.begin(), mixed.end() - 1));
}

// A piece the detector finds apart from the one before starts a word, also where a monospaced
// font leaves wide gaps around narrow letters (a time before a button, a line-number gutter).
TEST_F(PreparedModels, APieceApartStartsAWord) {
    const std::vector<std::string> lines = {"2024-03-18 14:25    OK", "12    return total;"};
    for (int size : {11, 13, 15}) {
        auto read =
            Recognise(test::RenderScene({lines, "DejaVu Sans Mono", size, 0x202020, 0xFFFFFF}));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, (std::vector<std::string>{"2024-03-18 14:25 OK", "12 return total;"}))
            << size;
    }
}

// Words with doubled letters and digits at every common UI size, alone on a line and among
// other lines (read on the detector's boxes): each comes back whole, no letter lost and no space
// inside it.
TEST_F(PreparedModels, WordsWithDoubledLettersAtSmallSizes) {
    const std::vector<std::string> words = {"settings", "Cookie", "address",  "100",
                                            "2000",     "coffee", "Apply all"};
    for (const char* family : {"Noto Sans CJK SC", "DejaVu Sans"}) {
        for (int size = 11; size <= 16; ++size) {
            for (const std::string& word : words) {
                auto alone =
                    Recognise(test::RenderScene({{word}, family, size, 0x202020, 0xFFFFFF}));
                ASSERT_TRUE(alone);
                EXPECT_EQ(*alone, std::vector<std::string>{word}) << family << " " << size;
            }
            auto lines = Recognise(test::RenderScene({words, family, size, 0x202020, 0xFFFFFF}));
            ASSERT_TRUE(lines);
            EXPECT_EQ(*lines, words) << family << " " << size;
        }
    }
}

}  // namespace
}  // namespace vt::ocrd
