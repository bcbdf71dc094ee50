#pragma once
// URL encoding on AVX2 for text that is mostly kept as it is, such as Base64 text, which needs
// only "+", "/" and "=" encoded. Internal to codecs.

#include <optional>
#include <string_view>

#include "text/text.h"

namespace vt {

// The URL encoding of `bytes` with unreserved characters kept, when the CPU has AVX2 and at most
// one byte in eight is to be encoded; nothing otherwise (and with `needAscii`, also when a byte
// is 0x80 or above), and the caller takes the general path.
std::optional<Text> EncodeMostlyKeptAvx2(std::string_view bytes, bool needAscii);

}  // namespace vt
