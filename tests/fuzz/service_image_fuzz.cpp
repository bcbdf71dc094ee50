// Feeds the service's image decoding (our BMP reader, libjpeg, libpng, libtiff and giflib behind
// it): the size is admitted once, with bounded decoder memory, before any pixel; a picture comes
// out only at that size, three bytes a pixel; anything refused leaves no picture.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "service/image/image_decode.h"

namespace {

using namespace vt::ocrd;

// Larger pictures are refused, to keep each run short.
constexpr std::int64_t kMaxFuzzedPixels = 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool silenced = (SilenceImageLibraries(), true);
    (void)silenced;
    std::optional<ImageSize> admitted;
    auto admit = [&](ImageSize picture, std::uint64_t workingBytes) {
        if (admitted || workingBytes > kMaxDecoderWorkingBytes) std::abort();
        admitted = picture;
        return picture.width * picture.height <= kMaxFuzzedPixels;
    };
    DecodedImage decoded =
        DecodeImage(ByteSpan(data, size), {std::chrono::steady_clock::time_point::max(), admit});
    const RgbImage& image = decoded.image;
    if (decoded.problem != ImageProblem::None) {
        if (!image.bgr.empty()) std::abort();
        return 0;
    }
    if (!admitted || image.width != admitted->width || image.height != admitted->height ||
        image.bgr.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        std::abort();
    }
    return 0;
}
