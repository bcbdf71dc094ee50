#pragma once
// A text written by an encoder in one pass. Internal to codecs.

#include <cstddef>

#include "text/text.h"

namespace vt {

// A text that `fill` writes, given a buffer of `room` characters, and whose length it returns.
// Where the library can, the buffer is not cleared first: for a whole screen that saves a pass
// over tens of megabytes.
template <typename Fill>
Text FilledText(std::size_t room, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    Text text;
    text.resize_and_overwrite(room, [&](char* buffer, std::size_t) { return fill(buffer); });
    return text;
#else
    Text text(room, '\0');
    text.resize(fill(text.data()));
    return text;
#endif
}

}  // namespace vt
