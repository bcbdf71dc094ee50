#include "codecs/url_encode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/plain_codecs.h"
#include "text/codepage.h"

namespace vt {
namespace {

TEST(UrlEncode, Switches) {
    struct Case {
        Text in;
        bool keep, utf8;
        Text out;
    };
    const Case cases[] = {
        {"", true, true, ""},
        {"", false, false, ""},
        {"a b-c.d_e", true, true, "a%20b-c.d%5Fe"},
        {"~+/=", true, true, "%7E%2B%2F%3D"},
        {"AB", false, false, "%41%42"},
        {"AB", false, true, "%41%42"},
        {"\xD6\xD0", true, true, "%E4%B8%AD"},
        {"\xD6\xD0", true, false, "%D6%D0"},
        {"\xFF\n", true, false, "%FF%0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.in, c.keep, c.utf8), c.out) << c.in;
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters that code page 936 lacks: Latin letters and symbols, a CJK Extension B character,
// an emoji.
constexpr char32_t kBeyondCodePage936[] = {0xA9,   0xDF,   0xF1,    0x2022,
                                           0x2122, 0x2713, 0x20000, 0x1F600};

TEST(UrlEncode, RandomTextMatchesReferenceWhateverItsCharacters) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::string utf8;
        for (int i = 0; i < 200; ++i) {
            switch (rng() % 4) {
                case 0:
                    AppendUtf8(utf8, 0x4E00 + rng() % (0x9FA5 - 0x4E00));
                    break;
                case 1:
                    AppendUtf8(utf8, 0x20 + rng() % 0x5F);
                    break;
                case 2:
                    AppendUtf8(utf8, 0x3000 + rng() % 3);
                    break;
                default:
                    AppendUtf8(utf8, kBeyondCodePage936[rng() % std::size(kBeyondCodePage936)]);
                    break;
            }
        }
        Text local = Utf8ToCp936(utf8);
        ASSERT_EQ(Cp936ToUtf8(local), utf8);
        EXPECT_EQ(UrlEncode(local, true, true), test::PlainUrlEncode(utf8, true));
    }
}

// Text that is mostly kept takes the wide path: every byte value at every place of a block, at
// lengths around the block and tail sizes, and at densities on both sides of the point where the
// wide path hands over to the byte table, all against the plain rule.
TEST(UrlEncode, MostlyKeptTextMatchesThePlainRule) {
    const std::string base64Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(11);
    auto base64Like = [&](size_t length) {
        std::string text(length, 'A');
        for (char& c : text) c = base64Alphabet[rng() % 64];
        return text;
    };
    std::vector<std::string> texts;
    for (size_t length = 0; length <= 300; ++length) texts.push_back(base64Like(length) + "=");
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t at : {0, 1, 31, 32, 63, 64, 100, 191, 255}) {
            std::string text = base64Like(320);
            text[at] = static_cast<char>(byte);
            texts.push_back(text);
        }
    }
    for (int escapedInSixteen : {1, 2, 3, 4, 8}) {
        std::string text = base64Like(4096);
        for (size_t i = 0; i < text.size(); i += 16 / escapedInSixteen) text[i] = ' ';
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(UrlEncode(text, true, false), test::PlainUrlEncode(text, true)) << text;
        EXPECT_EQ(UrlEncode(text, false, false), test::PlainUrlEncode(text, false)) << text;
    }
}

// A long ASCII-looking text with one Chinese character at its end is still encoded as UTF-8.
TEST(UrlEncode, LongTextWithOneChineseCharacterIsEncodedAsUtf8) {
    const Text text = Text(1000, 'a') + "\xD6\xD0";
    EXPECT_EQ(UrlEncode(text, true, true), std::string(1000, 'a') + "%E4%B8%AD");
    EXPECT_EQ(UrlEncode(text, true, false), std::string(1000, 'a') + "%D6%D0");
}

}  // namespace
}  // namespace vt
