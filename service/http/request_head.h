#pragma once
// The head of an HTTP/1.x request (request line and header fields), read strictly: what the
// service needs to route a request and to find the end of its body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vt::ocrd {

// The request line and the header fields together may not be longer than this.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// A longer request target gets 414.
inline constexpr std::size_t kMaxTargetBytes = 8192;

struct RequestHead {
    std::string method;
    std::string target;               // path and query, as sent
    bool keepAlive = true;            // HTTP/1.1 without "Connection: close"
    bool chunked = false;             // "Transfer-Encoding: chunked"
    std::uint64_t contentLength = 0;  // the body's length when not chunked
    bool expectsContinue = false;     // "Expect: 100-continue"

    std::string_view Path() const;   // the target up to "?"
    std::string_view Query() const;  // the target after "?", or nothing
};

// The length of the head at the start of `data` up to and including the empty line that ends
// it, or 0 while that line has not come. Empty lines before the request line belong to it. A line
// that ends in LF without CR ends the head there, and ParseRequestHead refuses it.
std::size_t HeadLength(std::string_view data);

// Reads a complete head (HeadLength bytes). On failure gives the status of the answer: 400 for
// a malformed head, 414 for a target over kMaxTargetBytes, 501 for a transfer coding other
// than chunked.
std::variant<RequestHead, int> ParseRequestHead(std::string_view head);

}  // namespace vt::ocrd
