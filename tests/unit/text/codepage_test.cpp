/*
 * Checks the conversions between code page 936 text, UTF-8 and UTF-16 in both directions. The
 * cases cover two-byte characters, the GB18030 four-byte forms of characters that the page lacks,
 * and a byte-for-byte comparison against the system iconv for every one- and two-byte sequence.
 * They also cover malformed input turning into question marks, embedded zero bytes and long
 * inputs. The Iconv helper serves only as the reference for that exhaustive comparison.
 */
#include "text/codepage.h"

#include <iconv.h>

#include <gtest/gtest.h>

namespace vt {
namespace {

const Text kZhongWen = "\xD6\xD0\xCE\xC4";  // 中文

TEST(Codepage, RoundTripsChineseAndAscii) {
    EXPECT_EQ(Cp936ToUtf8(kZhongWen), "中文");
    EXPECT_EQ(Utf8ToCp936("中文 ok"), kZhongWen + " ok");
    EXPECT_EQ(Cp936ToUtf16(kZhongWen), u"中文");
    EXPECT_EQ(Utf16ToCp936(u"中文!"), kZhongWen + "!");
    // Empty input yields empty output in both directions.
    EXPECT_EQ(Cp936ToUtf8(""), "");
    EXPECT_EQ(Utf16ToCp936(u""), "");
}

// Characters that code page 936 cannot hold: each takes GB18030's four-byte form and comes back
// unchanged through UTF-8 and UTF-16 (a surrogate pair beyond the Basic Multilingual Plane).
TEST(Codepage, CharactersBeyondCodePage936KeepTheirFourByteForm) {
    const struct {
        const char* utf8;
        Text local;
    } cases[] = {
        {"©", "\x81\x30\x84\x38"},  {"®", "\x81\x30\x85\x33"},  {"²", "\x81\x30\x85\x35"},
        {"µ", "\x81\x30\x85\x38"},  {"»", "\x81\x30\x86\x33"},  {"É", "\x81\x30\x87\x37"},
        {"Ü", "\x81\x30\x89\x35"},  {"ß", "\x81\x30\x89\x38"},  {"ñ", "\x81\x30\x8A\x39"},
        {"•", "\x81\x36\xA6\x31"},  {"™", "\x81\x36\xBE\x34"},  {"✓", "\x81\x37\xBD\x37"},
        {"한", "\x83\x36\x84\x33"}, {"𠀀", "\x95\x32\x82\x36"}, {"😀", "\x94\x39\xFC\x36"},
    };
    for (const auto& c : cases) {
        const std::u16string utf16 = Cp936ToUtf16(c.local);
        EXPECT_EQ(Utf8ToCp936(c.utf8), c.local) << c.utf8;
        EXPECT_EQ(Cp936ToUtf8(c.local), c.utf8) << c.utf8;
        EXPECT_EQ(Utf16ToCp936(utf16), c.local) << c.utf8;
        // A character of four UTF-8 bytes lies beyond the Basic Multilingual Plane and takes two
        // UTF-16 units. For example, 😀 gives 2, while © (two UTF-8 bytes) gives 1.
        EXPECT_EQ(utf16.size(), std::string_view(c.utf8).size() == 4 ? 2u : 1u) << c.utf8;
    }
    // Letters that code page 936 holds keep their two bytes; the euro sign keeps its one byte.
    EXPECT_EQ(Utf8ToCp936("éàü€"), "\xA8\xA6\xA8\xA4\xA8\xB9\x80");
    // One-, two- and four-byte local forms sit side by side, so each width must end exactly where
    // the next begins.
    EXPECT_EQ(Cp936ToUtf8("\xA8\xA6\x80" + Utf8ToCp936("😀") + kZhongWen), "é€😀中文");
}

// Converts through the system iconv into a fixed 16-byte buffer, which is ample for the one or two
// input bytes the exhaustive test passes. Any iconv error, whether an invalid or incomplete
// sequence or a full buffer, gives an empty string, which the caller reads as "not a character".
std::string Iconv(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    // out.size() - dstLeft is the count of bytes written. For example, "中" writes 3 UTF-8 bytes,
    // which leaves dstLeft at 13 and the substring at 0..3.
    return ok ? out.substr(0, out.size() - dstLeft) : std::string();
}

// Every character of code page 936 keeps exactly the bytes it had: stored files, tokens and
// requests stay byte for byte the same.
TEST(Codepage, EveryCodePage936CharacterKeepsItsBytes) {
    int characters = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        // A trail of -1 stands for the lead byte alone, and only lead 0x80 starts there: it is
        // then also paired with every byte up to 0xFE. Other leads take trails 0x40 to 0xFE.
        for (int trail = lead == 0x80 ? -1 : 0x40; trail <= 0xFE; ++trail) {
            Text local(1, static_cast<char>(lead));
            if (trail >= 0) local += static_cast<char>(trail);
            const std::string utf8 = Iconv("UTF-8", "CP936", local);
            // A sequence iconv rejects is not a character of the page and is not tested.
            if (utf8.empty()) continue;
            ++characters;
            // ASSERT stops at the first mismatch instead of flooding the output, and the hex lead
            // and trail name the failing pair.
            ASSERT_EQ(Cp936ToUtf8(local), utf8) << std::hex << lead << ' ' << trail;
            ASSERT_EQ(Utf8ToCp936(utf8), local) << std::hex << lead << ' ' << trail;
        }
    }
    // Keeps the loop from passing merely because the reference rejected every sequence.
    EXPECT_GT(characters, 21000);
}

TEST(Codepage, MalformedInputBecomesQuestionMarksWithoutTruncation) {
    const struct {
        const char* what;
        std::string utf8;
        Text local;
    } fromUtf8[] = {
        {"stray continuation byte, truncated sequence", "x\x80y\xE4\xB8", "x?y?"},
        {"encoded surrogate",
         "a\xED\xA0\xBD"
         "b",
         "a?b"},
        {"beyond U+10FFFF",
         "a\xF4\x90\x80\x80"
         "b",
         "a?b"},
    };
    // Each bad UTF-8 sequence, whether a stray byte, a truncated tail, a surrogate or an
    // over-range code, becomes a single '?', and decoding resumes right after it.
    for (const auto& c : fromUtf8) EXPECT_EQ(Utf8ToCp936(c.utf8), c.local) << c.what;
    const struct {
        const char* what;
        Text local;
        std::string utf8;
    } toUtf8[] = {
        {"lead byte at the end", "ab\xD6", "ab?"},
        {"four-byte form cut short", "a\x81\x30\x81", "a?0?"},
        {"four-byte form beyond U+10FFFF",
         "a\xFE\x39\xFE\x39"
         "b",
         "a?b"},
    };
    // After a bad local sequence only its first byte becomes '?' and decoding restarts at the next
    // byte. In "a\x81\x30\x81", the first 0x81 turns into '?', 0x30 comes out as '0', and the last
    // 0x81 is a lead with nothing after it, so it becomes '?'.
    for (const auto& c : toUtf8) EXPECT_EQ(Cp936ToUtf8(c.local), c.utf8) << c.what;
    // Unpaired UTF-16 surrogates.
    EXPECT_EQ(Utf16ToCp936(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
    // A lone low surrogate at the very end is replaced as well, not dropped.
    EXPECT_EQ(Utf16ToCp936(std::u16string(u"a") + char16_t(0xDE00)), "a?");
}

TEST(Codepage, ZeroBytesAndLongTextsSurvive) {
    // The explicit length keeps the zero byte: a bare literal would stop there.
    Text withZero(
        "a\0"
        "\xD6\xD0",
        4);
    // Five bytes: 'a', the zero byte, and the three UTF-8 bytes of 中.
    EXPECT_EQ(Cp936ToUtf8(withZero), std::string("a\0中", 5));
    Text big;
    // 100000 repetitions of an 8-byte unit (two two-byte characters and one four-byte form) make
    // 800000 bytes, checking that large inputs are neither truncated nor misaligned.
    for (int i = 0; i < 100000; ++i) big += kZhongWen + "\x94\x39\xFC\x36";
    EXPECT_EQ(Utf8ToCp936(Cp936ToUtf8(big)), big);
    EXPECT_EQ(Utf16ToCp936(Cp936ToUtf16(big)), big);
}

}  // namespace
}  // namespace vt
