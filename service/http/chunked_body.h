#pragma once
// A request body in chunked transfer coding, decoded as it arrives in pieces of any size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::ocrd {

class ChunkedDecoder {
  public:
    enum class State { More, Done, Bad };

    // Decodes the start of `data`, appending the chunks' contents to `out` (nothing is kept when
    // `out` is null). Gives how many bytes of `data` it used: all of them while the body goes
    // on, fewer when the body ends inside `data` (the rest belongs to the next request).
    std::size_t Feed(std::string_view data, std::string* out);

    State state() const { return state_; }
    // The size of the chunk contents so far.
    std::uint64_t decoded() const { return decoded_; }

  private:
    enum class Step { Size, Extension, SizeEnd, Data, DataEnd, Trailer };

    bool TakeSizeChar(char c);
    bool TakeTrailerChar(char c);

    State state_ = State::More;
    Step step_ = Step::Size;
    std::uint64_t chunkLeft_ = 0;
    int sizeDigits_ = 0;
    std::size_t lineBytes_ = 0;  // bytes of the current extension or trailer line
    std::size_t trailerBytes_ = 0;
    bool sawCr_ = false;
    std::uint64_t decoded_ = 0;
};

}  // namespace vt::ocrd
