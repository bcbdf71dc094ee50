#include "recognition/line_joins.h"

#include "text/codepage.h"

namespace vt {
namespace {

// The Unicode code point of the one local character `character`; 0 when it is none.
char32_t CodePointOf(std::string_view character) {
    const std::string utf8 = Cp936ToUtf8(character);
    if (utf8.empty()) return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const size_t length = byte(0) < 0x80 ? 1 : byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : 4;
    if (utf8.size() != length) return 0;
    if (length == 1) return byte(0);
    char32_t point = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) point = (point << 6) | (byte(i) & 0x3F);
    return point;
}

bool IsLatinLetterOrDigit(char32_t c) {
    const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Latin-1 letters (without × and ÷), Latin Extended-A and -B, Latin Extended Additional.
    const bool latinBlocks =
        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF);
    return ascii || latinBlocks;
}

bool EndsLatinPhrase(char32_t c) {
    return IsLatinLetterOrDigit(c) ||
           std::u32string_view(U".,;:!?)]}\"'").find(c) != std::u32string_view::npos;
}

std::string_view FirstCharacter(std::string_view text) {
    return text.substr(0, CharLengthAt(text, 0));
}

// Walks from the start: in local text a character's start cannot be told from its end.
std::string_view LastCharacter(std::string_view text) {
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) last = i;
    return text.substr(last);
}

}  // namespace

Text LineJoint(std::string_view before, std::string_view after) {
    if (before.empty() || after.empty()) return Text();
    const bool space = EndsLatinPhrase(CodePointOf(LastCharacter(before))) &&
                       IsLatinLetterOrDigit(CodePointOf(FirstCharacter(after)));
    return space ? Text(" ") : Text();
}

}  // namespace vt
