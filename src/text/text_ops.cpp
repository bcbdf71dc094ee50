/*
 * Searches, replaces, trims and splits local text so that every match starts where a character
 * starts, never on the trailing byte of a two-byte character. Find, ReplaceAll and Split each
 * build one Searcher and ask it for successive matches at offsets that never go back; the Searcher
 * keeps the last character start it reached, so the text is walked only once. Case folding changes
 * only ASCII letters. Trim and RemoveAllSpaces step through characters with CharLengthAt and count
 * only the ASCII space and the byte pair 0xA1 0xA1 as space.
 */
#include "text/text_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vt {
namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Compares the needle with the text at `at`; multi-byte characters of the needle compare
// exactly.
bool MatchesAt(std::string_view text, size_t at, std::string_view needle, bool ignoreCase) {
    // Callers pass `at` no greater than the text's size, so the subtraction cannot wrap around.
    if (text.size() - at < needle.size()) return false;
    if (!ignoreCase) return std::memcmp(text.data() + at, needle.data(), needle.size()) == 0;
    for (size_t i = 0; i < needle.size();) {
        const size_t length = CharLengthAt(needle, i);
        // A byte of 0x80 or above starts a character that is compared byte for byte. Folding it
        // could make a trailing byte in the range 'A'-'Z' equal its lower-case letter.
        if (length > 1) {
            if (std::memcmp(text.data() + at + i, needle.data() + i, length) != 0) return false;
        } else if (FoldAscii(text[at + i]) != FoldAscii(needle[i])) {
            return false;
        }
        i += length;
    }
    return true;
}

// Finds successive matches in one text in linear time: the character-start walk is kept between
// calls instead of being repeated from the first byte.
class Searcher {
  public:
    // boundary_ only moves forward, so each call to Next must pass a `from` no smaller than the
    // last match it returned.
    Searcher(std::string_view text, std::string_view needle, bool ignoreCase)
        : text_(text), needle_(needle), ignoreCase_(ignoreCase) {}

    // Byte offset of the first match at a character start at or after `from`, or npos.
    size_t Next(size_t from) {
        if (needle_.empty() || from >= text_.size()) return std::string_view::npos;
        return ignoreCase_ ? NextByWalking(from) : NextByMemmem(from);
    }

  private:
    // Stops on the first character start at or past `offset`, which may lie beyond it when
    // `offset` falls inside a character.
    void AdvanceBoundaryTo(size_t offset) {
        while (boundary_ < offset) boundary_ += CharLengthAt(text_, boundary_);
    }

    size_t NextByMemmem(size_t from) {
        while (from < text_.size()) {
            const void* hit =
                memmem(text_.data() + from, text_.size() - from, needle_.data(), needle_.size());
            if (hit == nullptr) return std::string_view::npos;
            size_t candidate = static_cast<const char*>(hit) - text_.data();
            AdvanceBoundaryTo(candidate);
            // A hit inside a character is skipped. For example, in the bytes B0 41 41 the needle
            // "A" first hits at 1. The boundary moves from 0 to 2, and the next memmem from 2
            // returns 2, a character start.
            if (boundary_ == candidate) return candidate;
            from = boundary_;
        }
        return std::string_view::npos;
    }

    size_t NextByWalking(size_t from) {
        AdvanceBoundaryTo(from);
        while (boundary_ < text_.size()) {
            if (MatchesAt(text_, boundary_, needle_, true)) return boundary_;
            // Adding one byte moves the boundary exactly one character forward, whatever that
            // character's length.
            AdvanceBoundaryTo(boundary_ + 1);
        }
        return std::string_view::npos;
    }

    std::string_view text_;
    std::string_view needle_;
    bool ignoreCase_;
    size_t boundary_ = 0;
};

// Needs both bytes in the text, so a lone 0xA1 at the end is not a space.
bool IsFullWidthSpaceAt(std::string_view text, size_t i) {
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1 &&
           static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

bool IsSpaceCharAt(std::string_view text, size_t i) {
    return text[i] == ' ' || IsFullWidthSpaceAt(text, i);
}

}  // namespace

bool IsAscii(std::string_view text) {
    // Eight bytes at a time: whole screen captures in Base64 pass through here.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    size_t i = 0;
    // Four words of 32 bytes are ORed together before one mask test. memcpy reads them without any
    // alignment requirement. The byte loop below checks the remaining 0 to 31 bytes.
    for (; i + 32 <= text.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, text.data() + i, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

int Find(std::string_view text, std::string_view needle, int startPosition, bool ignoreCase) {
    // Positions count from 1, and anything below 1 starts at the first byte. For example,
    // Find("abcabc", "c", 4) searches from offset 3, hits 5 and returns 6.
    size_t from = startPosition < 1 ? 0 : static_cast<size_t>(startPosition) - 1;
    if (from >= text.size()) return -1;
    if (needle.empty()) return 1;
    size_t hit = Searcher(text, needle, ignoreCase).Next(from);
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit) + 1;
}

Text ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                bool ignoreCase) {
    Searcher searcher(text, from, ignoreCase);
    Text result;
    result.reserve(text.size());
    size_t copied = 0;
    for (size_t hit = searcher.Next(0); hit != std::string_view::npos;
         hit = searcher.Next(copied)) {
        result.append(text.substr(copied, hit - copied));
        result.append(to);
        // The search resumes after the replaced bytes, so matches never overlap. For example,
        // "aaa" with "aa" replaced by "b" becomes "ba". An empty `from` finds nothing and the text
        // comes back unchanged.
        copied = hit + from.size();
    }
    result.append(text.substr(copied));
    return result;
}

Text Trim(std::string_view text) {
    // `first` starts at the size, meaning nothing kept; `end` is one past the last non-space
    // character. Text that is empty or all space yields empty text.
    size_t first = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) {
        if (IsSpaceCharAt(text, i)) continue;
        if (first == text.size()) first = i;
        end = i + CharLengthAt(text, i);
    }
    return first < end ? Text(text.substr(first, end - first)) : Text();
}

Text RemoveAllSpaces(std::string_view text) {
    Text result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) {
        if (!IsSpaceCharAt(text, i)) result.append(text.substr(i, CharLengthAt(text, i)));
    }
    return result;
}

std::vector<Text> Split(std::string_view text, std::string_view separator) {
    std::vector<Text> pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) return {Text(text)};
    Searcher searcher(text, separator, false);
    size_t begin = 0;
    for (size_t hit = searcher.Next(0); hit != std::string_view::npos; hit = searcher.Next(begin)) {
        pieces.emplace_back(text.substr(begin, hit - begin));
        begin = hit + separator.size();
    }
    // Empty pieces between adjacent separators are kept, but a trailing empty piece is not. For
    // example, "a,,b," gives "a", "", "b".
    if (begin < text.size()) pieces.emplace_back(text.substr(begin));
    return pieces;
}

Text Left(std::string_view text, long long n) {
    if (n <= 0) return Text();
    // substr limits the count to the text's size, so any n above it returns the whole text.
    return Text(text.substr(0, static_cast<size_t>(n)));
}

Text Right(std::string_view text, long long n) {
    if (n <= 0) return Text();
    size_t count = std::min(static_cast<size_t>(n), text.size());
    return Text(text.substr(text.size() - count));
}

}  // namespace vt
