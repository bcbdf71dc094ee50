#pragma once
// The decoded pixels that the recognitions under way may hold together. A request takes its
// share (the pixels of its picture as its decoder read them, and the decoder's own working memory
// counted in pixels of three bytes) before any pixel is decoded, and gives it back once the image
// has been recognised; a request whose share does not fit waits for it. Every picture decodes to
// three bytes a pixel whatever its depth, and the engine's copies of it cost a number of bytes per
// pixel, so this bounds the service's peak memory whatever the clients send.

#include <cstdint>

#include "service/http/budget.h"
#include "service/image/image_decode.h"

namespace vt::ocrd {

// One largest picture with its decoder's working memory, and a full-HD screen capture beside it.
// Retune it with the engine: tests/bench/service/peak_memory.sh prints the peak with the largest
// pictures.
inline constexpr std::uint64_t kDecodedPixelBudget =
    kMaxImageSide * kMaxImageSide + kMaxDecoderWorkingBytes / 3 + 1920 * 1080;

class PixelBudget {
  public:
    PixelBudget() : budget_(kDecodedPixelBudget) {}

    // Held while an image is decoded and recognised. Before a large share goes back, the memory
    // that the recognition freed goes back to the system: the allocator keeps freed memory for
    // the thread that freed it, where the next picture, on another worker, could not use it.
    class Share {
      public:
        Share() = default;
        Share(Share&& other) noexcept = default;
        Share& operator=(Share&& other) noexcept;
        ~Share();

      private:
        friend class PixelBudget;
        explicit Share(Budget::Share share) : share_(std::move(share)) {}
        void GiveBack();

        Budget::Share share_;
    };

    // Waits until the picture of `size` and the decoder's `workingBytes` fit beside the shares
    // held.
    Share Take(ImageSize size, std::uint64_t workingBytes);

  private:
    Budget budget_;
};

}  // namespace vt::ocrd
