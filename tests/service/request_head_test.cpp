// Request heads: what the service routes by and how it finds the end of a body, and the status
// of the answer to a head it refuses.

#include <gtest/gtest.h>

#include "service/http/request_head.h"

namespace vt::ocrd {
namespace {

// Each case must first count as one complete head, ending exactly at its last byte. It must then
// parse into a RequestHead whose framing fields match the case.
TEST(RequestHead, ReadsTheFieldsThatFrameTheRequest) {
    struct Case {
        const char* name;
        std::string head;
        std::string method, path, query;
        // By default a case is an HTTP/1.1 keep-alive request with no chunking, no Expect and a
        // length of zero.
        bool keepAlive = true, chunked = false, expectsContinue = false;
        std::uint64_t contentLength = 0;
    };
    // Between them, the cases show the following. Field names match in any case, and values are
    // trimmed of spaces and tabs. A Connection list that holds close turns keep-alive off. A
    // repeated identical Content-Length is accepted, leading empty lines are skipped, and a
    // fragment is cut off the query.
    const Case cases[] = {
        {"the program's recognition request",
         "POST /rest/2.0/ocr/v1/accurate_basic?access_token=24.x&aipSdk=Android HTTP/1.1\r\n"
         "Host: 127.0.0.1:18443\r\nAccept: */*\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\n"
         "Content-Length: 1234\r\n\r\n",
         "POST", "/rest/2.0/ocr/v1/accurate_basic", "access_token=24.x&aipSdk=Android", true, false,
         false, 1234},
        {"token request, no query mark", "GET /oauth/2.0/token HTTP/1.1\r\n\r\n", "GET",
         "/oauth/2.0/token", ""},
        {"names in any case, spaces around values",
         "POST /a HTTP/1.1\r\ncontent-length:\t 7 \r\nCONNECTION: Keep-Alive, Close\r\n"
         "expect: 100-Continue\r\n\r\n",
         "POST", "/a", "", false, false, true, 7},
        {"chunked", "POST /a?b HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n", "POST", "/a", "b",
         true, true},
        {"HTTP/1.0 closes", "GET /a HTTP/1.0\r\n\r\n", "GET", "/a", "", false},
        {"the same length twice",
         "POST /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", "POST", "/a", "",
         true, false, false, 5},
        {"empty lines before the request line", "\r\n\r\nGET /a HTTP/1.1\r\n\r\n", "GET", "/a", ""},
        {"a fragment is dropped", "GET /a?b=1#part HTTP/1.1\r\n\r\n", "GET", "/a", "b=1"},
        {"any method name", "BREW /pot HTTP/1.1\r\n\r\n", "BREW", "/pot", ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(HeadLength(c.head), c.head.size()) << c.name;
        auto parsed = ParseRequestHead(c.head);
        // ParseRequestHead returns a variant: a RequestHead on success, or an int holding the
        // status of the refusal.
        ASSERT_TRUE(std::holds_alternative<RequestHead>(parsed)) << c.name;
        const RequestHead& head = std::get<RequestHead>(parsed);
        EXPECT_EQ(head.method, c.method) << c.name;
        EXPECT_EQ(head.Path(), c.path) << c.name;
        EXPECT_EQ(head.Query(), c.query) << c.name;
        EXPECT_EQ(head.keepAlive, c.keepAlive) << c.name;
        EXPECT_EQ(head.chunked, c.chunked) << c.name;
        EXPECT_EQ(head.expectsContinue, c.expectsContinue) << c.name;
        EXPECT_EQ(head.contentLength, c.contentLength) << c.name;
    }
}

// Every head here has framing that could be read two ways or is not supported, so the parser must
// answer with a status rather than guess. It gives 400 for bad syntax or conflicting lengths, 501
// for a transfer coding other than plain chunked, and 414 for a target over kMaxTargetBytes.
TEST(RequestHead, RefusesHeadsThatCouldBeReadTwoWays) {
    const std::string get = "GET /a HTTP/1.1\r\n";
    struct Case {
        const char* name;
        std::string head;
        int status;
    };
    // The NUL case passes an explicit length of 12, so the zero byte stays in the string instead
    // of ending the literal.
    const Case cases[] = {
        {"bare LF line ends", "GET /a HTTP/1.1\nHost: a\n\r\n\r\n", 400},
        {"bare CR in a value", get + "X-A: b\rc\r\n\r\n", 400},
        {"no version", "GET /a\r\n\r\n", 400},
        {"HTTP/2", "GET /a HTTP/2.0\r\n\r\n", 400},
        {"two spaces", "GET  /a HTTP/1.1\r\n\r\n", 400},
        {"space in the target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"no method", " /a HTTP/1.1\r\n\r\n", 400},
        {"field without colon", get + "Bogus\r\n\r\n", 400},
        {"space before the colon", get + "Content-Length : 5\r\n\r\n", 400},
        {"folded field", get + "X-A: b\r\n c\r\n\r\n", 400},
        {"NUL in a value", get + std::string("X-A: b\0c\r\n\r\n", 12), 400},
        {"two different lengths", get + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        {"length with a sign", get + "Content-Length: +5\r\n\r\n", 400},
        {"negative length", get + "Content-Length: -5\r\n\r\n", 400},
        {"length beyond reason", get + "Content-Length: 9999999999999999999\r\n\r\n", 400},
        {"empty length", get + "Content-Length:\r\n\r\n", 400},
        {"length and chunked", get + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {"chunked twice", get + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {"other transfer coding", get + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"target over the limit", "GET /" + std::string(kMaxTargetBytes, 'a') + " HTTP/1.1\r\n\r\n",
         414},
    };
    for (const Case& c : cases) {
        auto parsed = ParseRequestHead(c.head);
        ASSERT_TRUE(std::holds_alternative<int>(parsed)) << c.name;
        EXPECT_EQ(std::get<int>(parsed), c.status) << c.name;
    }
}

// HeadLength returns 0 while no complete head is present. Otherwise it returns the byte count up
// to and including the first empty line that follows a request line.
TEST(RequestHead, EndsAtTheFirstEmptyLine) {
    EXPECT_EQ(HeadLength(""), 0u);
    EXPECT_EQ(HeadLength("GET /a HTTP/1.1\r\nHost: a\r\n"), 0u);
    EXPECT_EQ(HeadLength("\r\n\r\n\r\n"), 0u);  // only empty lines: no request line yet
    const std::string first = "GET /a HTTP/1.1\r\n\r\n";
    // Bytes after the head, whether a pipelined request or a body, are not counted.
    EXPECT_EQ(HeadLength(first + "POST /b HTTP/1.1\r\n\r\n"), first.size());
    EXPECT_EQ(HeadLength(first + "body bytes"), first.size());
    EXPECT_EQ(HeadLength("GET /a HTTP/1.1\nHost: a"), 16u);  // a bare LF ends it at once
    EXPECT_EQ(HeadLength(first + "\n"), first.size());       // the next request's business
}

}  // namespace
}  // namespace vt::ocrd
