#include "service/engine/text_rules.h"

#include <gtest/gtest.h>

namespace vt::ocrd {
namespace {

std::u32string U32(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
        std::size_t length = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC0 ? 2 : 1;
        char32_t code = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (byte(k) & 0x3F);
        out.push_back(code);
        i += length;
    }
    return out;
}

TEST(ChineseConventions, SpacingAndPunctuationFollowTheirContext) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"   ", ""},
        {"  hello   world ", "hello world"},
        {"识别 ， 文字 。", "识别，文字。"},  // full-width punctuation carries its own space
        {"中文 English 中文", "中文 English 中文"},
        {"中文English", "中文English"},
        {"识别,结果写入文本框.", "识别，结果写入文本框。"},
        {"注意:请保存;完成!对吗?", "注意：请保存；完成！对吗？"},
        {"版本(测试)", "版本（测试）"},
        {"(测试)版本", "（测试）版本"},
        {"版本 5.3 已发布", "版本 5.3 已发布"},  // a decimal point stays
        {"共3.5元", "共3.5元"},
        {"文件.txt", "文件.txt"},
        {"Hello, world. (x)", "Hello, world. (x)"},  // Latin text keeps ASCII
        {"Hello，world：ok", "Hello,world:ok"},      // full-width between Latin becomes ASCII
        {"int main(int argc, char** argv) {", "int main(int argc, char** argv) {"},
        {"ＡＢＣ １２３", "ABC 123"},     // full-width letters and digits
        {"中文\u3000文字", "中文 文字"},  // an ideographic space
        {"下载 HTTPS 证书", "下载 HTTPS 证书"},
        // A bracket pair takes one width, that of what it holds.
        {"否(N)", "否(N)"},
        {"确定(OK)取消", "确定(OK)取消"},
        {"文件(F) 编辑（E)", "文件(F) 编辑(E)"},
        {"版本(测试 1)", "版本（测试 1）"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(ToUtf8(ChineseConventions(U32(line))), expected) << line;
    }
}

// `text` with '_' for a gap of 0.3 ink heights (a space between Latin words), '=' for one of
// 1.0 (a wide gap), '~' for one of 0.25 (a narrow letter in a monospaced font), '^' for a space
// the recognizer read over a gap of 0.15, '!' for one it read with no gap and '|' for the start
// of a piece the detector found apart; each character with the next of `confidences` (the last
// one repeated); `letterGap` between the others; the ink `inkHeight` pixels high.
std::vector<ReadCharacter> Read(std::string_view text, std::vector<float> confidences,
                                double letterGap = 0.05, int inkHeight = 20) {
    std::vector<ReadCharacter> characters;
    double gap = letterGap;
    bool spaceRead = false, startsPiece = false;
    std::size_t i = 0;
    for (char32_t c : U32(text)) {
        if (c == U'|') {
            startsPiece = true;
            continue;
        }
        if (std::u32string_view(U"_=~^!").find(c) != std::u32string_view::npos) {
            gap = c == U'_'   ? 0.3
                  : c == U'=' ? 1.0
                  : c == U'~' ? 0.25
                  : c == U'^' ? 0.15
                              : letterGap;
            spaceRead = c == U'^' || c == U'!';
            continue;
        }
        characters.push_back({c, confidences[std::min(i++, confidences.size() - 1)], gap, inkHeight,
                              spaceRead, startsPiece});
        gap = letterGap;
        spaceRead = startsPiece = false;
    }
    return characters;
}

TEST(ComposeLine, SpacesFromGapsAndDoubtfulTextLeftOut) {
    struct Case {
        const char* name;
        std::string_view read;
        std::vector<float> confidences;
        std::string_view expected;
        double letterGap = 0.05;
        int inkHeight = 20;
    };
    const Case cases[] = {
        {"confident", "int_main(int_argc,", {0.99f}, "int main(int argc,"},
        {"a space's width between Chinese is no gap", "识别_屏幕_文字", {0.95f}, "识别屏幕文字"},
        {"a wide gap between Chinese is", "文件=编辑=视图", {0.95f}, "文件 编辑 视图"},
        {"Chinese beside Latin", "下载_HTTPS_证书", {0.95f}, "下载 HTTPS 证书"},
        {"a doubtful word",
         "fine_ok_xq",
         {0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.3f, 0.4f},
         "fine ok"},
        {"a doubtful first word", "rq_fine_text", {0.2f, 0.3f, 0.99f}, "fine text"},
        {"a doubtful line", "rotiin_CYVIT", {0.6f, 0.7f, 0.75f}, ""},
        {"one doubtful character in a word",
         "recognition",
         {0.99f, 0.99f, 0.5f, 0.99f},
         "recognition"},
        {"monospaced: wide gaps around narrow letters",
         "i~nt=ma~in(i~nt=argc,",
         {0.99f},
         "int main(int argc,",
         0.15},
        {"a space read over a narrow gap", "brown^fox", {0.99f}, "brown fox"},
        {"a piece apart starts a word, whatever the letter gaps",
         "1~4~:~2~5|O~K",
         {0.99f},
         "14:25 OK",
         0.25},
        {"Chinese pieces apart", "文件|编辑", {0.95f}, "文件 编辑"},
        // Ink 8 px high: 0.25 of it are two pixels, a letter gap; 11 px high: 0.3 are a space.
        {"small text: a letter gap of whole pixels", "sett~ings", {0.99f}, "settings", 0.0, 8},
        {"small text: a space", "Apply_all", {0.99f}, "Apply all", 0.0, 11},
        {"a space read inside a word is none", "j!umps", {0.99f}, "jumps"},
        {"a space's width between Chinese and Latin",
         "版本_Version_5.3",
         {0.99f},
         "版本 Version 5.3"},
        {"nothing", "", {1.0f}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeLine(Read(c.read, c.confidences, c.letterGap, c.inkHeight)), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace vt::ocrd
