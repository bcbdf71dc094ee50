// Chunked request bodies, decoded as they arrive: the same result whatever pieces they come in.

#include <gtest/gtest.h>

#include "service/http/chunked_body.h"

namespace vt::ocrd {
namespace {

using State = ChunkedDecoder::State;

// What Decode ends with: the body written so far, the decoder's last state, and how many input
// bytes the decoder took.
struct Decoded {
    std::string body;
    State state;
    std::size_t used;
};

// Feeds `data` in pieces of `pieceSize` until it is used up or the decoder leaves More.
Decoded Decode(std::string_view data, std::size_t pieceSize) {
    ChunkedDecoder decoder;
    Decoded out{"", State::More, 0};
    while (out.used < data.size() && decoder.state() == State::More) {
        std::string_view piece = data.substr(out.used, pieceSize);
        std::size_t used = decoder.Feed(piece, &out.body);
        out.used += used;
        // When Feed takes less than the whole piece, the rest does not belong to the body, as with
        // the next request in the second case, so nothing more is fed.
        if (used < piece.size()) break;
    }
    out.state = decoder.state();
    return out;
}

TEST(ChunkedBody, DecodesInAnyPiecesAndStopsAtTheEnd) {
    struct Case {
        const char* name;
        std::string data;
        State state;
        std::string body;
        std::size_t used;  // how much belongs to the body
    };
    const std::string next = "GET /next HTTP/1.1\r\n\r\n";
    const std::string twoChunks = "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n";
    // Used counts go through every part. For the extensions case, "5;name=\"v\"\r\n" is 12 bytes,
    // "hello\r\n" 7, "0;last\r\n" 8, "X-Sum: 1\r\n" 10 and the final CRLF 2, which makes 39. The
    // decoded body leaves out the extensions and the trailer.
    const Case cases[] = {
        {"two chunks", twoChunks, State::Done, "hello, world", twoChunks.size()},
        {"followed by the next request", twoChunks + next, State::Done, "hello, world",
         twoChunks.size()},
        {"upper-case hex and leading zeros", "00A\r\n0123456789\r\n0\r\n\r\n", State::Done,
         "0123456789", 22},
        {"extensions and trailer fields", "5;name=\"v\"\r\nhello\r\n0;last\r\nX-Sum: 1\r\n\r\n",
         State::Done, "hello", 39},
        {"empty body", "0\r\n\r\n", State::Done, "", 5},
        {"not finished", "5\r\nhel", State::More, "hel", 6},
        {"no trailer end yet", "0\r\n", State::More, "", 3},
        {"no size", "\r\nhello\r\n0\r\n\r\n", State::Bad, "", 1},
        {"not hex", "zz\r\nhello\r\n0\r\n\r\n", State::Bad, "", 1},
        {"chunk longer than its size", "3\r\nhello\r\n0\r\n\r\n", State::Bad, "hel", 7},
        {"LF alone after the size", "5\nhello\r\n0\r\n\r\n", State::Bad, "", 2},
        {"size beyond reason", "1000000000000000\r\n", State::Bad, "", 16},
        {"endless extension", "5;" + std::string(2000, 'x'), State::Bad, "", 1025},
        {"endless trailer", "0\r\n" + std::string(9000, 'x'), State::Bad, "", 3 + 8192},
    };
    for (const Case& c : cases) {
        // The whole input, single bytes and pieces of four split sizes, CRLFs and data at every
        // point, and all three must give the same result.
        for (std::size_t pieceSize : {c.data.size(), std::size_t{1}, std::size_t{4}}) {
            Decoded decoded = Decode(c.data, pieceSize);
            EXPECT_EQ(decoded.state, c.state) << c.name << ", pieces of " << pieceSize;
            EXPECT_EQ(decoded.body, c.body) << c.name << ", pieces of " << pieceSize;
            // For bad input only the state and the body written before the error are compared. How
            // much was taken is not.
            if (c.state != State::Bad) {
                EXPECT_EQ(decoded.used, c.used) << c.name << ", pieces of " << pieceSize;
            }
        }
    }
}

TEST(ChunkedBody, CountsWhatItThrowsAway) {
    ChunkedDecoder decoder;
    std::string body = "4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n";
    // With no output string the data is thrown away, but Feed still takes all of it, and decoded()
    // counts the 4 + 3 = 7 body bytes.
    EXPECT_EQ(decoder.Feed(body, nullptr), body.size());
    EXPECT_EQ(decoder.state(), State::Done);
    EXPECT_EQ(decoder.decoded(), 7u);
}

}  // namespace
}  // namespace vt::ocrd
