// Compares Find and TextBetween with a naive reference that walks character starts one by one,
// four-byte characters included.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/text_between.h"
#include "text/text_ops.h"

namespace {

using vt::Text;

// Bytes of the character at `i`: ASCII 1; a GB18030 four-byte form (81-FE, 30-39, 81-FE, 30-39)
// 4; any other byte of 0x80 or above 2, or 1 at the very end.
size_t NaiveLength(const Text& text, size_t i) {
    // byte(k) reads text[i + k] as unsigned; offsets above 0 are read only after the check that i
    // + 3 is inside the text.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (byte(0) < 0x80) return 1;
    // All four bytes must be present: 81 30 81 30 gives 4, while 81 30 at the very end falls
    // through to the two-byte rule.
    if (i + 3 < text.size() && byte(0) >= 0x81 && byte(0) != 0xFF && byte(1) >= '0' &&
        byte(1) <= '9' && byte(2) >= 0x81 && byte(2) != 0xFF && byte(3) >= '0' && byte(3) <= '9') {
        return 4;
    }
    // A lead byte with nothing after it counts alone, so no walk steps past the end.
    return i + 1 < text.size() ? 2 : 1;
}
// Only ASCII letters fold; bytes of multibyte characters never reach Fold, because NaiveMatch
// compares those exactly.
char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool NaiveMatch(const Text& text, size_t at, const Text& needle, bool ignoreCase) {
    // at never exceeds text.size() here, so the unsigned subtraction cannot wrap.
    if (text.size() - at < needle.size()) return false;
    // Steps by the needle's own characters: multibyte ones compare byte for byte, single bytes
    // through Fold when case is ignored.
    for (size_t i = 0; i < needle.size(); i += NaiveLength(needle, i)) {
        if (NaiveLength(needle, i) > 1) {
            if (text.compare(at + i, NaiveLength(needle, i), needle, i, NaiveLength(needle, i))) {
                return false;
            }
        } else if ((ignoreCase ? Fold(text[at + i]) != Fold(needle[i])
                               : text[at + i] != needle[i])) {
            return false;
        }
    }
    return true;
}

int NaiveFind(const Text& text, const Text& needle, int start, bool ignoreCase) {
    // start is one-based, and anything below 1 means the beginning: start -3 gives from 0, start 5
    // gives from 4.
    size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
    if (from >= text.size()) return -1;
    if (needle.empty()) return 1;
    // Candidates are character starts walked from the beginning, so a match that begins inside a
    // character is never reported.
    for (size_t at = 0; at < text.size(); at += NaiveLength(text, at)) {
        if (at >= from && NaiveMatch(text, at, needle, ignoreCase)) return static_cast<int>(at) + 1;
    }
    return -1;
}

Text NaiveBetween(const Text& text, Text start, Text end, int startPosition, bool ignoreCase) {
    const Text placeholder = "#\xD2\xFD\xBA\xC5";
    // Each occurrence of the fixed byte sequence in either marker becomes a double quote; other
    // characters are copied whole, so the sequence only matches at character starts.
    for (Text* marker : {&start, &end}) {
        Text replaced;
        size_t i = 0;
        while (i < marker->size()) {
            if (marker->compare(i, placeholder.size(), placeholder) == 0) {
                replaced += '"';
                i += placeholder.size();
            } else {
                size_t len = NaiveLength(*marker, i);
                replaced += marker->substr(i, len);
                i += len;
            }
        }
        *marker = replaced;
    }
    // With text "xaby", start "a" and end "y": p is 2 and becomes 3, q is 4, and the result is
    // substr(2, 1), "b".
    int p = NaiveFind(text, start, startPosition, ignoreCase);
    if (p == -1) return Text();
    p += static_cast<int>(start.size());
    int q = NaiveFind(text, end, p, ignoreCase);
    // An empty end marker is found at 1, never past p, so it yields empty text, as does an end
    // found right at p.
    if (q == -1 || q <= p) return Text();
    return text.substr(p - 1, q - p);
}

}  // namespace

// Input: flags byte, start byte, then text, needle and end marker separated by 0x00 bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool ignoreCase = data[0] & 1;
    // start runs from -5 to 34, covering values below 1 as well as positions past short texts.
    const int start = static_cast<int>(data[1] % 40) - 5;
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // A missing separator leaves needle or end empty; substr with npos as a length takes the rest.
    size_t a = rest.find('\0');
    size_t b = a == std::string::npos ? std::string::npos : rest.find('\0', a + 1);
    Text text = rest.substr(0, a);
    Text needle = a == std::string::npos ? Text() : rest.substr(a + 1, b - a - 1);
    Text end = b == std::string::npos ? Text() : rest.substr(b + 1);

    if (vt::Find(text, needle, start, ignoreCase) != NaiveFind(text, needle, start, ignoreCase)) {
        std::abort();
    }
    if (vt::TextBetween(text, needle, end, start, ignoreCase) !=
        NaiveBetween(text, needle, end, start, ignoreCase)) {
        std::abort();
    }
    return 0;
}
