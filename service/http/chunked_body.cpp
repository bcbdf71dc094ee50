/*
 * Decodes a chunked request body one step at a time, so its input may be split anywhere. Feed
 * copies chunk contents straight through while in Data and hands every other byte to the size-line
 * or trailer handler. Any byte that breaks the grammar sets the state to Bad, and it stays Bad.
 * The zero-size chunk leads into the trailer, and the trailer's empty line sets Done.
 */
#include "service/http/chunked_body.h"

#include <algorithm>

namespace vt::ocrd {
namespace {

// A chunk size has at most this many hexadecimal digits (sizes below 2^60).
constexpr int kMaxSizeDigits = 15;
// Chunk extensions and trailer fields are skipped, up to these lengths.
constexpr std::size_t kMaxExtensionBytes = 1024;
constexpr std::size_t kMaxTrailerBytes = 8192;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The size line: hex digits, then an optional ";extension", then CR LF.
bool ChunkedDecoder::TakeSizeChar(char c) {
    switch (step_) {
        case Step::Size:
            if (int digit = HexValue(c); digit >= 0) {
                // Leading zeros count as digits, so a 16-digit "0000000000000001" is refused.
                // Fifteen digits keep chunkLeft_ below 2^60, where multiplying by 16 cannot
                // overflow.
                if (++sizeDigits_ > kMaxSizeDigits) return false;
                chunkLeft_ = chunkLeft_ * 16 + static_cast<std::uint64_t>(digit);
                return true;
            }
            // A size line must start with a digit; any other first byte, a bare CR included, is
            // refused.
            if (sizeDigits_ == 0) return false;
            if (c == '\r') {
                step_ = Step::SizeEnd;
                return true;
            }
            if (c != ';' && c != ' ' && c != '\t') return false;
            step_ = Step::Extension;
            // The separator counts as the first byte of the extension line against
            // kMaxExtensionBytes.
            lineBytes_ = 1;
            return true;
        case Step::Extension:
            if (c == '\r') {
                step_ = Step::SizeEnd;
                return true;
            }
            return c != '\n' && ++lineBytes_ <= kMaxExtensionBytes;
        default:  // SizeEnd
            if (c != '\n') return false;
            // A zero size marks the last chunk, so the trailer follows instead of data; the
            // counters are reset for the trailer's lines.
            step_ = chunkLeft_ == 0 ? Step::Trailer : Step::Data;
            sizeDigits_ = 0;
            lineBytes_ = 0;
            sawCr_ = false;
            return true;
    }
}

// Trailer fields up to an empty line; their contents are not used.
bool ChunkedDecoder::TakeTrailerChar(char c) {
    // Every byte counts here, CR and LF included, so the cap is on the whole trailer section, not
    // on each line.
    if (++trailerBytes_ > kMaxTrailerBytes) return false;
    if (sawCr_) {
        if (c != '\n') return false;
        sawCr_ = false;
        // A CR LF with nothing before it on its line ends the body; with no trailer fields, that
        // is the CR LF right after the "0" size line.
        if (lineBytes_ == 0) state_ = State::Done;
        lineBytes_ = 0;
        return true;
    }
    if (c == '\r') {
        sawCr_ = true;
        return true;
    }
    ++lineBytes_;
    return c != '\n';
}

std::size_t ChunkedDecoder::Feed(std::string_view data, std::string* out) {
    std::size_t used = 0;
    // Stopping on Done or Bad leaves any bytes after the body unused for the caller.
    while (used < data.size() && state_ == State::More) {
        if (step_ == Step::Data) {
            auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunkLeft_, data.size() - used));
            if (out != nullptr) out->append(data.substr(used, take));
            used += take;
            chunkLeft_ -= take;
            decoded_ += take;
            if (chunkLeft_ == 0) step_ = Step::DataEnd;
            continue;
        }
        char c = data[used++];
        bool fine = true;
        if (step_ == Step::DataEnd) {
            // Exactly CR, then LF, must follow each chunk's data; sawCr_ records which of the two
            // is due.
            fine = sawCr_ ? c == '\n' : c == '\r';
            if (fine && sawCr_) step_ = Step::Size;
            sawCr_ = fine && !sawCr_;
        } else if (step_ == Step::Trailer) {
            fine = TakeTrailerChar(c);
        } else {
            fine = TakeSizeChar(c);
        }
        if (!fine) state_ = State::Bad;
    }
    return used;
}

}  // namespace vt::ocrd
