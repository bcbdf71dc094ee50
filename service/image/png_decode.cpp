#include "service/image/png_decode.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "service/image/alpha_over_white.h"

namespace vt::ocrd {
namespace {

struct PngReader {
    ByteSpan data;
    std::size_t at = 0;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t wanted) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (wanted > reader->data.size() - reader->at) png_error(png, "file ends early");
    std::copy_n(reader->data.begin() + static_cast<std::ptrdiff_t>(reader->at), wanted, out);
    reader->at += wanted;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// libpng refuses a side over the user limit while it reads IHDR, before anything else; it says
// so in a warning, kept here to tell a picture too large from a broken file.
void NoteOversize(png_structp png, png_const_charp message) {
    if (std::strstr(message, "exceeds user limit") != nullptr) {
        *static_cast<bool*>(png_get_error_ptr(png)) = true;
    }
}

// Every row as 8-bit blue, green, red, alpha.
void ExpandToBgra(png_structp png, png_infop info) {
    png_set_expand(png);  // palette to colour, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is there
    png_read_update_info(png, info);
}

// Everything that libpng may leave by a long jump lives in the caller or in plain values.
ImageProblem Decode(const DecodeLimits& limits, png_structp png, png_infop info,
                    std::vector<std::uint8_t>& bgra, RgbImage& out) {
    if (setjmp(png_jmpbuf(png))) return ImageProblem::Format;
    png_read_info(png, info);
    const ImageSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(size.width) * 4;
    if (!limits.admit(size, interlaced ? rowBytes * size.height : rowBytes)) {
        return ImageProblem::Size;
    }
    const int passes = png_set_interlace_handling(png);
    ExpandToBgra(png, info);
    if (png_get_rowbytes(png, info) != rowBytes) return ImageProblem::Format;
    out.width = static_cast<int>(size.width);
    out.height = static_cast<int>(size.height);
    out.bgr.resize(DecodedBytes(size));
    // Rows from the earlier passes of an interlaced file stay in place for the later ones.
    const int gathered = interlaced ? out.height : 1;
    bgra.resize(rowBytes * gathered);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < out.height; ++y) {
            if (y % kRowsBetweenDeadlineChecks == 0 &&
                std::chrono::steady_clock::now() > limits.deadline) {
                return ImageProblem::Time;
            }
            std::uint8_t* row = &bgra[interlaced ? rowBytes * y : 0];
            png_read_row(png, row, nullptr);
            if (pass + 1 == passes) {
                AlphaOverWhite(row, &out.bgr[static_cast<std::size_t>(y) * out.width * 3],
                               out.width);
            }
        }
    }
    png_read_end(png, nullptr);
    return ImageProblem::None;
}

}  // namespace

DecodedImage DecodePng(ByteSpan data, const DecodeLimits& limits) {
    DecodedImage decoded;
    decoded.problem = ImageProblem::Format;
    bool oversized = false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &oversized, Fail, NoteOversize);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr) {
        PngReader reader{data};
        png_set_read_fn(png, &reader, ReadBytes);
        png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
        std::vector<std::uint8_t> bgra;
        decoded.problem = Decode(limits, png, info, bgra, decoded.image);
        if (oversized) decoded.problem = ImageProblem::Size;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (decoded.problem != ImageProblem::None) decoded.image = {};
    return decoded;
}

}  // namespace vt::ocrd
