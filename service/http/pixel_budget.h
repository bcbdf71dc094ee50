#pragma once
// The decoded pixels that the recognitions under way may hold together. A request takes its
// share (the pixels its image headers claim) before the image is decoded and gives it back once
// the image has been recognised; a request whose share does not fit waits for it. This bounds the
// service's peak memory whatever the clients send, since a decoded picture and the engine's copies
// of it cost a number of bytes per pixel.
//
// The size fits one largest picture and a full-screen capture beside it. Retune it with the
// engine: tests/bench/service/peak_memory.sh prints the peak with the largest pictures.

#include <cstdint>

#include "service/image/image_decode.h"

namespace vt::ocrd {

inline constexpr std::uint64_t kDecodedPixelBudget = kMaxImageSide * kMaxImageSide + 3840 * 2160;

}  // namespace vt::ocrd
