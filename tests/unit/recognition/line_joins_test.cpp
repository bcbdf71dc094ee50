/*
 * Checks LineJoint, which picks the text placed between two recognised lines: a single space where
 * Latin words, numbers or Latin punctuation meet a Latin word or number, and nothing next to
 * Chinese text, an emoji, full-width letters, a hyphenated break, an opening bracket or an empty
 * line.
 */
#include "recognition/line_joins.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vt {
namespace {

TEST(LineJoint, SpaceOnlyBetweenLatinWordsAndNumbers) {
    const struct {
        const char* before;  // UTF-8
        const char* after;
        const char* joint;
    } cases[] = {
        {"Known text", "Veltrace 2026", " "},
        {"Veltrace 2026", "Wayland capture", " "},
        {"total 2026", "12", " "},
        {"Veltrace 2026", "识别中文", ""},
        {"识别中文", "Wayland", ""},
        {"识别中文", "文本", ""},
        {"end.", "Next", " "},
        {"first,", "second", " "},
        {"Why?", "2026", " "},
        {"(see below)", "Next", " "},
        {"\"quoted\"", "word", " "},
        {"end.", "中文", ""},
        {"结束。", "Next", ""},
        {"well-", "known", ""},
        {"word", "(aside)", ""},
        {"café", "au lait", " "},
        {"Straße", "Nord", " "},
        {"x", "Épreuve", " "},
        {"😀", "next", ""},
        {"ＡＢ", "c", ""},
        {"", "a", ""},
        {"a", "", ""},
    };
    for (const auto& c : cases) {
        // Both lines are converted from UTF-8 to code page 936 first, because LineJoint reads that
        // encoding, so each case also exercises multi-byte lead and trail bytes.
        EXPECT_EQ(LineJoint(Utf8ToCp936(c.before), Utf8ToCp936(c.after)), c.joint)
            << c.before << " | " << c.after;
    }
    // "衋" is D0 61: its second byte reads as "a", yet the line ends in a Chinese character.
    EXPECT_EQ(LineJoint("\xD0\x61", "b"), "");
}

}  // namespace
}  // namespace vt
