/*
 * Parses the head of an HTTP/1.x request strictly. HeadLength finds where the head ends in the
 * bytes received so far. ParseRequestHead then splits it into CR LF lines, reads the first as the
 * request line and the rest as header fields into a RequestHead. The framing fields are gathered
 * on the side and checked against each other only once every line is read. Each check that fails
 * gives the status code of the answer in place of a head.
 */
#include "service/http/request_head.h"

#include <charconv>
#include <optional>

namespace vt::ocrd {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kBadRequest = 400;
constexpr int kUriTooLong = 414;
constexpr int kNotImplemented = 501;

// The HTTP token characters are digits, letters and these symbols, so separators such as ':', '"',
// '(' and space are refused.
bool IsTokenChar(char c) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSymbols.find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsTokenChar(c)) return false;
    }
    return true;
}

// Visible characters of the request target; no spaces or controls.
bool IsTargetText(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    // An empty target is refused here, as in "GET  HTTP/1.1", where the two spaces leave nothing
    // between them.
    return !text.empty();
}

// Field values: visible characters, spaces and tabs (and bytes from 0x80 up); no other controls.
bool IsFieldValue(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Tab is the only control allowed; bytes from 0x80 up pass because only values below 0x20
        // and 0x7F are refused.
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
    }
    return true;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII-only folding: 'A'..'Z' become lower case by adding 32, and every other byte is
        // compared as it is.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// True when the comma-separated list `value` holds `item` (letters in any case).
bool ListHas(std::string_view value, std::string_view item) {
    // For "keep-alive, Close", the first item "keep-alive" fails, the rest " Close" trims to
    // "Close" and matches "close"; empty items between commas never match.
    while (!value.empty()) {
        std::size_t comma = value.find(',');
        if (SameLetters(TrimSpaces(value.substr(0, comma)), item)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<std::uint64_t> ParseLength(std::string_view text) {
    // Eighteen digits keep every length far from overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign or space for an unsigned value, and the end check refuses trailing
    // text, so "12abc" and "+5" fail.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads "METHOD SP target SP HTTP/1.x"; gives 0 or the status of the failure.
int ParseRequestLine(std::string_view line, RequestHead& head) {
    // The method runs up to the first space and the version comes after the last one; everything
    // between is the target, so "GET /a b HTTP/1.1" gives the target "/a b", which IsTargetText
    // refuses.
    std::size_t first = line.find(' ');
    std::size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == last) return kBadRequest;
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, last - first - 1);
    std::string_view version = line.substr(last + 1);
    if (!IsToken(method) || !IsTargetText(target)) return kBadRequest;
    // The request line is parsed before any field, so a Connection field can only clear keepAlive;
    // an HTTP/1.0 request stays closing whatever it sends.
    if (version == "HTTP/1.0") {
        head.keepAlive = false;
    } else if (version != "HTTP/1.1") {
        return kBadRequest;
    }
    // The length is checked after the syntax, so a malformed long line gets 400 rather than 414.
    if (target.size() > kMaxTargetBytes) return kUriTooLong;
    head.method = method;
    head.target = target.substr(0, target.find('#'));  // a fragment is no business of the server
    return 0;
}

struct FramingFields {
    std::optional<std::uint64_t> contentLength;
    bool transferEncoding = false;
};

// Takes one "name: value" line into `head`; gives 0 or the status of the failure.
int ParseField(std::string_view line, RequestHead& head, FramingFields& framing) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return kBadRequest;
    std::string_view name = line.substr(0, colon);
    std::string_view value = TrimSpaces(line.substr(colon + 1));
    if (!IsToken(name) || !IsFieldValue(value)) return kBadRequest;
    if (SameLetters(name, "Content-Length")) {
        auto length = ParseLength(value);
        // A repeated Content-Length passes only with the same value: "5" and then "5" is kept, "5"
        // and then "6" gives 400.
        if (!length || (framing.contentLength && *framing.contentLength != *length)) {
            return kBadRequest;
        }
        framing.contentLength = length;
    } else if (SameLetters(name, "Transfer-Encoding")) {
        if (framing.transferEncoding) return kBadRequest;
        // Only the exact value "chunked" is taken; "gzip, chunked" gets 501, and a second
        // Transfer-Encoding field gets 400.
        if (!SameLetters(value, "chunked")) return kNotImplemented;
        framing.transferEncoding = true;
    } else if (SameLetters(name, "Connection")) {
        if (ListHas(value, "close")) head.keepAlive = false;
    } else if (SameLetters(name, "Expect")) {
        // The last Expect field decides; any other value clears the flag.
        head.expectsContinue = SameLetters(value, "100-continue");
    }
    return 0;
}

}  // namespace

std::string_view RequestHead::Path() const {
    // With no '?', find gives npos and substr keeps the whole target.
    return std::string_view(target).substr(0, target.find('?'));
}

std::string_view RequestHead::Query() const {
    std::size_t mark = target.find('?');
    return mark == std::string::npos ? std::string_view()
                                     : std::string_view(target).substr(mark + 1);
}

std::size_t HeadLength(std::string_view data) {
    std::size_t start = 0;
    while (data.substr(start, 2) == kLineEnd) start += 2;
    std::size_t end = data.find("\r\n\r\n", start);
    std::size_t limit = end == std::string_view::npos ? data.size() : end;
    // Only LFs before the head's end are checked. A bare LF returns a length that ends just after
    // it, so ParseRequestHead gets a head without the final CR LF CR LF and answers 400.
    for (std::size_t at = data.find('\n'); at < limit; at = data.find('\n', at + 1)) {
        if (at == 0 || data[at - 1] != '\r') return at + 1;  // a bare LF: no head of ours
    }
    // When the head is complete, the result also counts the leading empty lines that were skipped.
    return end == std::string_view::npos ? 0 : end + 4;
}

std::variant<RequestHead, int> ParseRequestHead(std::string_view head) {
    while (head.starts_with(kLineEnd)) head.remove_prefix(2);
    // A head of only CR LF pairs is stripped to nothing here and refused.
    if (!head.ends_with("\r\n\r\n")) return kBadRequest;
    head.remove_suffix(2);  // the empty line; every line now ends with CR LF

    RequestHead request;
    FramingFields framing;
    bool firstLine = true;
    while (!head.empty()) {
        std::size_t end = head.find(kLineEnd);
        std::string_view line = head.substr(0, end);
        // Every line ends with CR LF, so end is never npos and the prefix removed is always inside
        // the view.
        head.remove_prefix(end + 2);
        // A bare CR or LF inside a line could be read as a line end by someone else.
        if (line.find_first_of("\r\n") != std::string_view::npos) return kBadRequest;
        int status =
            firstLine ? ParseRequestLine(line, request) : ParseField(line, request, framing);
        if (status != 0) return status;
        firstLine = false;
    }
    // A body framed both by length and by chunks could be read to two different ends, so it is
    // refused.
    if (framing.transferEncoding && framing.contentLength) return kBadRequest;
    request.chunked = framing.transferEncoding;
    // With neither field, the body is empty.
    request.contentLength = framing.contentLength.value_or(0);
    return request;
}

}  // namespace vt::ocrd
