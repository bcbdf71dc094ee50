// Feeds the service's readers of raw request bytes: the request head (its end and its fields) and
// the chunked body decoder, which must decode the same whatever pieces the bytes come in.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/http/chunked_body.h"
#include "service/http/request_head.h"

namespace {

using namespace vt::ocrd;

void CheckHead(std::string_view text) {
    std::size_t length = HeadLength(text);
    if (length > text.size()) std::abort();
    auto parsed = ParseRequestHead(text.substr(0, length));
    if (const auto* head = std::get_if<RequestHead>(&parsed)) {
        if (length == 0 || head->method.empty() || head->target.size() > kMaxTargetBytes ||
            head->target.size() > length || (head->chunked && head->contentLength != 0)) {
            std::abort();
        }
    }
}

struct Decoded {
    std::string body;
    ChunkedDecoder::State state;
    std::size_t used = 0;
};

// Decodes `text` in pieces of `pieceSize` bytes.
Decoded DecodeChunked(std::string_view text, std::size_t pieceSize) {
    ChunkedDecoder decoder;
    Decoded out;
    while (out.used < text.size() && decoder.state() == ChunkedDecoder::State::More) {
        std::string_view piece = text.substr(out.used, pieceSize);
        std::size_t used = decoder.Feed(piece, &out.body);
        if (used > piece.size()) std::abort();
        out.used += used;
        if (used < piece.size() && decoder.state() == ChunkedDecoder::State::More) std::abort();
    }
    out.state = decoder.state();
    if (out.body.size() != decoder.decoded() || out.body.size() > out.used) std::abort();
    return out;
}

void CheckChunked(std::string_view text) {
    if (text.empty()) return;
    // The first byte picks the size of the pieces for the second decoding.
    std::size_t pieceSize = 1 + static_cast<unsigned char>(text[0]) % 17;
    text.remove_prefix(1);
    Decoded whole = DecodeChunked(text, text.size() + 1);
    Decoded pieces = DecodeChunked(text, pieceSize);
    if (whole.state != pieces.state || whole.body != pieces.body) std::abort();
    if (whole.state != ChunkedDecoder::State::Bad && whole.used != pieces.used) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckHead(text);
    CheckChunked(text);
    return 0;
}
