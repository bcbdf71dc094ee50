#pragma once
// The text model: all text inside the program is local text, GB18030 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Local text: every character of code page 936 with its code-page-936 bytes (ASCII in one byte,
// a byte of 0x80 or above starting a two-byte character), every other character in GB18030's
// four-byte form. Positions in a text count bytes from 1; a failed search gives -1.
using Text = std::string;

// A length-counted byte string (image data, HTTP bodies).
using Bytes = std::vector<std::uint8_t>;

// True when a GB18030 four-byte character starts at `i`: a byte 0x81-0xFE, a digit, a byte
// 0x81-0xFE, a digit. No two-byte character has a digit as its second byte.
inline bool IsFourByteCharAt(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const auto isLead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    const auto isDigit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    return i + 4 <= text.size() && isLead(at(0)) && isDigit(at(1)) && isLead(at(2)) &&
           isDigit(at(3));
}

// Byte length of the character that starts at `i`: 1 for ASCII, 4 for a four-byte form, 2 for
// any other byte of 0x80 or above (1 when it is the last byte of the text).
inline std::size_t CharLengthAt(std::string_view text, std::size_t i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
    if (IsFourByteCharAt(text, i)) return 4;
    return i + 1 < text.size() ? 2 : 1;
}

inline Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
inline std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vt
