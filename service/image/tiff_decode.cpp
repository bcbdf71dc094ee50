/*
 * Decodes the first TIFF directory from memory through libtiff's RGBA reader. A MemoryFile and its
 * callbacks give libtiff read-only access to the span, including a mapping of it in place. Before
 * anything is decoded, one strip or tile and the band buffer are checked against fixed caps and
 * then against limits.admit. The picture is then read band by band at increasing row offsets, and
 * each band is laid on white into the BGR output. The unique_ptr wrappers end the reader and close
 * the file on every return.
 */
#include "service/image/tiff_decode.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vt::ocrd {
namespace {

// A strip or tile is decoded whole, at the file's own depth; so is the band of rows that the
// RGBA reader fills at once (four bytes a pixel).
constexpr std::uint64_t kMaxChunkBytes = 32 * 1024 * 1024;
// Also bounds the band that BandRows picks.
constexpr std::uint64_t kMaxBandBytes = 32 * 1024 * 1024;

struct MemoryFile {
    ByteSpan data;
    toff_t at = 0;
};

MemoryFile& FileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

tmsize_t Read(thandle_t handle, void* out, tmsize_t wanted) {
    MemoryFile& file = FileOf(handle);
    // A negative request, or a position past the end, reads nothing.
    if (wanted < 0 || file.at > file.data.size()) return 0;
    // The request is cut to the bytes left, so the last read may come back short.
    auto count =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), file.data.size() - file.at);
    std::copy_n(file.data.begin() + static_cast<std::ptrdiff_t>(file.at), count,
                static_cast<std::uint8_t*>(out));
    file.at += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened read-only; a write reports no bytes written.
tmsize_t Write(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = FileOf(handle);
    // Any other `whence` is taken as SEEK_SET, counting from 0.
    const toff_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.data.size() : 0;
    // A position past the end is accepted here; Read then gives nothing from it.
    file.at = base + offset;
    return file.at;
}

int Close(thandle_t) {
    return 0;
}

toff_t Size(thandle_t handle) {
    return FileOf(handle).data.size();
}

// The bytes are in memory already: libtiff reads them in place.
int Map(thandle_t handle, void** base, toff_t* size) {
    MemoryFile& file = FileOf(handle);
    *base = const_cast<std::uint8_t*>(file.data.data());
    *size = file.data.size();
    // Returning 1 tells libtiff that the mapping worked; Unmap has nothing to release.
    return 1;
}

void Unmap(thandle_t, void*, toff_t) {}

// Lets unique_ptr close the TIFF on every return.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Lets unique_ptr end the RGBA reader on every return.
struct RgbaImageEnder {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Rows read at once: as many whole strips or tiles as fit in a band, or a part of a taller one;
// the whole picture when it is not stored from its top left corner, as the reader then turns it
// round.
std::uint32_t BandRows(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    // One band for the whole height: DecodeTiff refuses it with Size when it would exceed
    // kMaxBandBytes.
    if (orientation != ORIENTATION_TOPLEFT) return height;
    std::uint32_t rows = height;
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    }
    // Clamping covers a zero, and the defaulted rows-per-strip, which can exceed the picture's
    // height.
    rows = std::clamp<std::uint32_t>(rows, 1, height);
    // Rows of four-byte pixels that fit in a band, at least one: width 2048 gives 32 MiB / 8192 =
    // 4096.
    const auto fitting =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kMaxBandBytes / (width * 4ull)));
    // Rounded down to whole strips or tiles, so that bands start on their boundaries: a strip of
    // 100 rows with 4096 fitting gives 4000. A taller strip gets just `fitting` rows.
    return std::min(height, rows <= fitting ? fitting / rows * rows : fitting);
}

// Premultiplied red, green, blue, alpha (as the reader gives them) laid on white.
void RgbaOverWhite(const std::uint32_t* rgba, std::uint8_t* bgr, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, bgr += 3) {
        const std::uint32_t pixel = rgba[x];
        // `ground` is the share of white left uncovered; adding it to the premultiplied colour
        // lays the pixel on white. Red 100 at alpha 128 gives 100 + 127 = 227, and min keeps a sum
        // from passing 255.
        const unsigned ground = 255 - TIFFGetA(pixel);
        bgr[0] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(pixel) + ground));
        bgr[1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(pixel) + ground));
        bgr[2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(pixel) + ground));
    }
}

}  // namespace

DecodedImage DecodeTiff(ByteSpan data, const DecodeLimits& limits) {
    // Every failure returns an empty image with its problem.
    auto problem = [](ImageProblem p) { return DecodedImage{{}, p}; };
    MemoryFile file{data};
    std::unique_ptr<TIFF, TiffCloser> tiff(
        TIFFClientOpen("picture", "r", &file, Read, Write, Seek, Close, Size, Map, Unmap));
    std::uint32_t width = 0, height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return problem(ImageProblem::Format);
    }
    char message[1024];
    // Layouts that the RGBA reader cannot take are refused here, before anything is sized.
    if (!TIFFRGBAImageOK(tiff.get(), message)) return problem(ImageProblem::Format);
    const ImageSize size{width, height};
    const std::uint64_t chunk =
        TIFFIsTiled(tiff.get()) ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get());
    const std::uint32_t band = BandRows(tiff.get(), width, height);
    const std::uint64_t bandBytes = std::uint64_t{width} * band * 4;
    // A zero size means that libtiff could not compute one.
    if (chunk == 0 || chunk > kMaxChunkBytes || bandBytes > kMaxBandBytes) {
        return problem(ImageProblem::Size);
    }
    // Working memory: one strip or tile plus the band buffer.
    if (!limits.admit(size, chunk + bandBytes)) return problem(ImageProblem::Size);

    TIFFRGBAImage reader;
    // Nonzero makes TIFFRGBAImageGet fail at a broken strip, so the result is Format.
    const int stopAtBrokenStrip = 1;
    if (!TIFFRGBAImageBegin(&reader, tiff.get(), stopAtBrokenStrip, message)) {
        return problem(ImageProblem::Format);
    }
    // Declared after `tiff`, so the reader ends before the file is closed.
    std::unique_ptr<TIFFRGBAImage, RgbaImageEnder> ender(&reader);
    // Rows come out top-down, as the BGR output expects.
    reader.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * band);
    DecodedImage decoded;
    decoded.image.width = static_cast<int>(width);
    decoded.image.height = static_cast<int>(height);
    decoded.image.bgr.resize(DecodedBytes(size));
    // The deadline is checked once per band.
    for (std::uint32_t row = 0; row < height; row += band) {
        if (std::chrono::steady_clock::now() > limits.deadline) return problem(ImageProblem::Time);
        // The last band may be shorter: a height of 5000 with bands of 4000 leaves 1000 rows.
        const std::uint32_t rows = std::min(band, height - row);
        // The row offset picks which rows of the picture this call fills into `rgba`.
        reader.row_offset = static_cast<int>(row);
        reader.col_offset = 0;
        if (!TIFFRGBAImageGet(&reader, rgba.data(), width, rows)) {
            return problem(ImageProblem::Format);
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            RgbaOverWhite(&rgba[std::size_t{y} * width],
                          &decoded.image.bgr[(std::size_t{row} + y) * width * 3], width);
        }
    }
    return decoded;
}

}  // namespace vt::ocrd
