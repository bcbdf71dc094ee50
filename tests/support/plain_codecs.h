#pragma once
// The codecs' rules written out plainly, a byte or a group at a time, for checking the fast
// encoders against them. Header-only, usable in the core-only build and the fuzzers.

#include <cstdio>
#include <string>
#include <string_view>

namespace vt::test {

// RFC 4648 Base64 with "=" padding.
inline std::string PlainBase64(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t rest = bytes.size() - i;
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (rest > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += rest > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += rest > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// Every byte as %XX, upper-case hex; with `keepUnreserved`, ASCII letters, digits, "-" and "."
// as they are.
inline std::string PlainUrlEncode(std::string_view bytes, bool keepUnreserved) {
    std::string out;
    for (unsigned char c : bytes) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (keepUnreserved && kept) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace vt::test
