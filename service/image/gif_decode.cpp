/*
 * Decodes the first frame of a GIF held in memory, using giflib, into blue, green, red bytes.
 * DecodeGif walks the records: SkipExtension passes over extensions before the first image and
 * keeps the transparent index. DrawFrame paints the first image onto a white canvas the size of
 * the logical screen. Any failure or limit leaves the image empty with the matching ImageProblem.
 */
#include "service/image/gif_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vt::ocrd {
namespace {

// Comments and application data are a few blocks in real files; a file of millions of them only
// keeps a worker busy.
constexpr int kMaxExtensionBlocks = 65536;

struct Reader {
    ByteSpan data;
    std::size_t at = 0;
};

// The read callback copies as many wanted bytes as remain and returns that count; a negative
// request copies nothing.
int ReadBytes(GifFileType* file, GifByteType* out, int wanted) {
    auto* reader = static_cast<Reader*>(file->UserData);
    std::size_t count =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), reader->data.size() - reader->at);
    std::memcpy(out, reader->data.data() + reader->at, count);
    reader->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* file) const {
        int error = 0;
        DGifCloseFile(file, &error);
    }
};

// Reads the extensions before the first frame; false when they are broken or too many. Keeps
// the transparent colour of a graphic control extension.
bool SkipExtension(GifFileType* file, int& blocks, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(file, &code, &block) != GIF_OK) return false;
    while (block != nullptr) {
        // The block count is shared by all extensions, so the cap holds for their sum.
        if (++blocks > kMaxExtensionBlocks) return false;
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            transparent = control.TransparentColor;
        }
        if (DGifGetExtensionNext(file, &block) != GIF_OK) return false;
    }
    return true;
}

// The row of the picture that the `index`th row stored holds: interlaced files store every
// eighth row from 0, every eighth from 4, every fourth from 2, then every second from 1.
int StoredRow(int index, int height, bool interlaced) {
    if (!interlaced) return index;
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    // Each pass holds ceil((height - start) / step) rows. With height 10 the passes hold 2, 1, 2
    // and 5 rows, so stored row 3 is the first of the third pass, picture row 2.
    for (int pass = 0; pass < 4; ++pass) {
        int rows =
            kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (index < rows) return kStart[pass] + index * kStep[pass];
        index -= rows;
    }
    return -1;
}

ImageProblem DrawFrame(GifFileType* file, int transparent, const DecodeLimits& limits,
                       RgbImage& image) {
    if (DGifGetImageDesc(file) != GIF_OK) return ImageProblem::Format;
    const GifImageDesc& place = file->Image;
    const ColorMapObject* colours = place.ColorMap ? place.ColorMap : file->SColorMap;
    if (!colours || place.Left + place.Width > file->SWidth ||
        place.Top + place.Height > file->SHeight || place.Width <= 0 || place.Height <= 0) {
        return ImageProblem::Format;
    }
    const ImageSize size{file->SWidth, file->SHeight};
    // The whole screen is admitted because it is what gets decoded. The working memory reported is
    // the one-line buffer of place.Width bytes.
    if (!limits.admit(size, static_cast<std::uint64_t>(place.Width))) return ImageProblem::Size;
    image.width = file->SWidth;
    image.height = file->SHeight;
    // 0xFF gives white, which shows where the frame does not reach, a pixel is transparent, or its
    // index is past the table.
    image.bgr.assign(DecodedBytes(size), 0xFF);
    std::vector<GifPixelType> line(static_cast<std::size_t>(place.Width));
    for (int i = 0; i < place.Height; ++i) {
        if (i % kRowsBetweenDeadlineChecks == 0 &&
            std::chrono::steady_clock::now() > limits.deadline) {
            return ImageProblem::Time;
        }
        if (DGifGetLine(file, line.data(), place.Width) != GIF_OK) return ImageProblem::Format;
        // Interlaced rows arrive in storage order and are mapped to their picture row before the
        // frame's top is added.
        const int y = place.Top + StoredRow(i, place.Height, place.Interlace);
        std::uint8_t* out =
            &image.bgr[(static_cast<std::size_t>(y) * image.width + place.Left) * 3];
        for (int x = 0; x < place.Width; ++x, out += 3) {
            const int index = line[static_cast<std::size_t>(x)];
            if (index == transparent || index >= colours->ColorCount) continue;
            const GifColorType& colour = colours->Colors[index];
            out[0] = colour.Blue;
            out[1] = colour.Green;
            out[2] = colour.Red;
        }
    }
    return ImageProblem::None;
}

}  // namespace

DecodedImage DecodeGif(ByteSpan data, const DecodeLimits& limits) {
    Reader reader{data};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&reader, ReadBytes, &error));
    DecodedImage decoded;
    // Format stays the answer when the records end, fail or bring no image.
    decoded.problem = ImageProblem::Format;
    if (!file) return decoded;
    int blocks = 0, transparent = NO_TRANSPARENT_COLOR;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(file.get(), &record) == GIF_OK) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            decoded.problem = DrawFrame(file.get(), transparent, limits, decoded.image);
            break;
        }
        if (record != EXTENSION_RECORD_TYPE || !SkipExtension(file.get(), blocks, transparent)) {
            break;
        }
    }
    if (decoded.problem != ImageProblem::None) decoded.image = {};
    return decoded;
}

}  // namespace vt::ocrd
