#include "service/image/gif_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vt::ocrd {
namespace {

struct Reader {
    ByteSpan data;
    std::size_t at = 0;
};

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

int TransparentIndex(GifFileType* file) {
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(file, 0, &control) != GIF_OK) return NO_TRANSPARENT_COLOR;
    return control.TransparentColor;
}

}  // namespace

std::optional<RgbImage> DecodeGif(ByteSpan data) {
    Reader reader{data};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&reader, ReadBytes, &error));
    if (!file || DGifSlurp(file.get()) != GIF_OK || file->ImageCount < 1) return std::nullopt;
    const SavedImage& frame = file->SavedImages[0];
    const GifImageDesc& place = frame.ImageDesc;
    const ColorMapObject* colours = place.ColorMap ? place.ColorMap : file->SColorMap;
    if (!colours || place.Left + place.Width > file->SWidth ||
        place.Top + place.Height > file->SHeight) {
        return std::nullopt;
    }

    RgbImage image;
    image.width = file->SWidth;
    image.height = file->SHeight;
    image.bgr.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0xFF);
    int transparent = TransparentIndex(file.get());
    for (int y = 0; y < place.Height; ++y) {
        for (int x = 0; x < place.Width; ++x) {
            int index = frame.RasterBits[static_cast<std::size_t>(y) * place.Width + x];
            if (index == transparent || index >= colours->ColorCount) continue;
            const GifColorType& colour = colours->Colors[index];
            std::uint8_t* out =
                &image
                     .bgr[(static_cast<std::size_t>(place.Top + y) * image.width + place.Left + x) *
                          3];
            out[0] = colour.Blue;
            out[1] = colour.Green;
            out[2] = colour.Red;
        }
    }
    return image;
}

}  // namespace vt::ocrd
