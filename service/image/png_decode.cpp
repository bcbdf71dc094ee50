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

// Every row as 8-bit blue, green, red, and alpha when the file has transparency; gives whether
// it has.
bool ExpandToBgr(png_structp png, png_infop info) {
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);  // palette to colour, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_read_update_info(png, info);
    return alpha;
}

// Everything that libpng may leave by a long jump lives in the caller or in plain values.
ImageProblem Decode(const DecodeLimits& limits, png_structp png, png_infop info,
                    std::vector<std::uint8_t>& bgra, RgbImage& out) {
    if (setjmp(png_jmpbuf(png))) return ImageProblem::Format;
    png_read_info(png, info);
    const ImageSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const int passes = png_set_interlace_handling(png);
    const bool alpha = ExpandToBgr(png, info);
    // Rows with alpha go through a buffer of their own before they are laid on white; those of
    // the earlier passes of an interlaced file stay in place there for the later ones. Opaque
    // rows go straight to the picture.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(size.width) * (alpha ? 4 : 3);
    const std::uint64_t gathered = alpha ? (interlaced ? size.height : 1) : 0;
    if (png_get_rowbytes(png, info) != rowBytes) return ImageProblem::Format;
    if (!limits.admit(size, rowBytes * gathered)) return ImageProblem::Size;
    out.width = static_cast<int>(size.width);
    out.height = static_cast<int>(size.height);
    out.bgr.resize(DecodedBytes(size));
    bgra.resize(rowBytes * gathered);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < out.height; ++y) {
            if (y % kRowsBetweenDeadlineChecks == 0 &&
                std::chrono::steady_clock::now() > limits.deadline) {
                return ImageProblem::Time;
            }
            std::uint8_t* picture = &out.bgr[static_cast<std::size_t>(y) * out.width * 3];
            if (!alpha) {
                png_read_row(png, picture, nullptr);
                continue;
            }
            std::uint8_t* row = &bgra[interlaced ? rowBytes * y : 0];
            png_read_row(png, row, nullptr);
            if (pass + 1 == passes) AlphaOverWhite(row, picture, out.width);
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
