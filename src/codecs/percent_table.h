#pragma once
// The byte rule of URL encoding as tables: which bytes `keepUnreserved` keeps, and the encoded
// form of every byte. Internal to codecs.

#include <array>
#include <cstdint>
#include <string_view>

namespace vt::percent {

struct KeepTable {
    std::array<bool, 256> keep{};
    constexpr KeepTable() {
        for (int c = 0; c < 256; ++c) {
            keep[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.';
        }
    }
};
inline constexpr KeepTable kKeep;
// The encoded form of every byte, padded to four bytes, and its length (1 or 3), so that a byte is
// written with one four-byte store and no branch.
struct EncodedTable {
    std::array<std::array<char, 4>, 256> chars{};
    std::array<std::uint8_t, 256> length{};
    constexpr explicit EncodedTable(bool keepUnreserved) {
        constexpr char hex[] = "0123456789ABCDEF";
        for (int c = 0; c < 256; ++c) {
            if (keepUnreserved && kKeep.keep[c]) {
                chars[c] = {static_cast<char>(c), 0, 0, 0};
                length[c] = 1;
            } else {
                chars[c] = {'%', hex[c >> 4], hex[c & 15], 0};
                length[c] = 3;
            }
        }
    }
};
inline constexpr EncodedTable kEncodeAll(false);
inline constexpr EncodedTable kEncodeReserved(true);

// Writes the encoded bytes; `dst` must have three bytes of room past the last one written.
inline char* EncodeBytes(std::string_view bytes, const EncodedTable& table, char* dst) {
    for (unsigned char c : bytes) {
        __builtin_memcpy(dst, table.chars[c].data(), 4);
        dst += table.length[c];
    }
    return dst;
}

}  // namespace vt::percent
