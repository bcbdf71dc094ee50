/*
 * Tests the image decoders: DecodeBmp across BMP layouts and row orders, and DecodeImage across
 * BMP, PNG, JPEG, GIF and TIFF for size bounds, broken data, colour fidelity, alpha laid on white,
 * admission of the picture size before pixels, and stopping on refusal or deadline. Pictures come
 * from ColouredText's RGB pattern and are written by OpenCV, libpng, giflib or the test BMP
 * writer, or assembled byte by byte where a header must say something no library writes. Decoded
 * pixels are compared in blue, green, red order with the source channels.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string_view>

#include "service/image/bmp_decode.h"
#include "service/image/image_decode.h"
#include "service/test_images.h"

namespace vt::ocrd {
namespace {

constexpr std::uint32_t kBlue = 0x1E4FA0;    // ground
constexpr std::uint32_t kOrange = 0xF08C1E;  // ink

// Linear blend per channel with truncating integer division: step 0 gives a, step steps - 1 gives
// b. Blue 0x1E (30) to red 0xF0 (240) at step 1 of 3: 30 + 210 * 1 / 2 = 135. steps must exceed 1.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int step, int steps) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        int from = (a >> shift) & 0xFF, to = (b >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(from + (to - from) * step / (steps - 1)) << shift;
    }
    return out;
}

// Orange strokes on blue with `colours` shades between them, as anti-aliased coloured text;
// 0 colours: a full gradient in every channel besides.
std::vector<std::uint32_t> ColouredText(int width, int height, int colours) {
    std::vector<std::uint32_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int steps = colours > 0 ? colours : 256;
            // Shades run along a diagonal: at x = 1, y = 1 the shade is (7 + 13) / 3 = 6, taken
            // modulo the shade count.
            int shade = ((x * 7 + y * 13) / 3) % steps;
            std::uint32_t pixel = Mix(kBlue, kOrange, shade, steps);
            // With no palette, the XOR varies every channel by position; shifted values can pass 8
            // bits (x = 60 gives 300 << 16) and spill above bit 23, which the mask below removes.
            if (colours == 0) pixel ^= static_cast<std::uint32_t>((x * 5) << 16 | (y * 3) << 8 | x);
            rgb.push_back(pixel & 0xFFFFFF);
        }
    }
    return rgb;
}

// Shift 0 gives blue, 8 green, 16 red of a 0xRRGGBB value.
int Channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

TEST(BmpDecode, KeepsColoursInEveryLayoutAndRowOrder) {
    const int width = 37, height = 19;  // odd: every layout pads its rows
    for (test::BmpLayout layout : test::kAllBmpLayouts) {
        // The palette size is used as the shade count, so when it is positive the picture has no
        // more distinct colours than that.
        int palette = test::PaletteSize(layout);
        auto rgb = ColouredText(width, height, palette);
        bool core = std::string(test::NameOf(layout)).starts_with("core");
        for (bool topDown : {false, true}) {
            if (topDown && core) continue;  // the core header has no top-down form
            std::string name = std::string(test::NameOf(layout)) + (topDown ? " top-down" : "");
            auto image = DecodeBmp(test::Bmp(layout, width, height, rgb, topDown));
            ASSERT_TRUE(image) << name;
            ASSERT_EQ(image->width, width) << name;
            ASSERT_EQ(image->height, height) << name;
            // 16-bit pixels keep 5 or 6 bits of each channel.
            int tolerance = test::IsSixteenBit(layout) ? 8 : 0;
            for (std::size_t i = 0; i < rgb.size(); ++i) {
                const std::uint8_t* bgr = &image->bgr[3 * i];
                // Each pair maps an index in the decoded blue, green, red triple to the shift of
                // that channel in the source value.
                for (auto [channel, shift] : {std::pair{0, 0}, {1, 8}, {2, 16}}) {
                    ASSERT_NEAR(bgr[channel], Channel(rgb[i], shift), tolerance)
                        << name << ", pixel " << i << ", channel " << channel;
                }
            }
        }
    }
}

TEST(BmpDecode, RefusesBrokenFiles) {
    // Offsets below follow the BMP layout: 10 to 13 the pixel offset (13 its top byte), 14 the
    // header size, 18 the width, 26 the planes, 28 the bits per pixel, 30 the compression and,
    // from 54, the colour masks.
    Bytes good = test::BitfieldsBmp32(4, 4, ColouredText(4, 4, 0));
    Bytes palette = test::Bmp(test::BmpLayout::Palette8, 4, 4, ColouredText(4, 4, 16));
    // Takes its bytes by value, so each case patches its own copy and good stays intact for the
    // next one.
    auto patched = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"rows cut short", Bytes(good.begin(), good.end() - 1)},
        {"header cut short", Bytes(good.begin(), good.begin() + 60)},
        {"mask with a gap", patched(good, 54, 0x0F)},  // red mask 0x00FF000F
        {"width zero", patched(good, 18, 0)},
        {"two planes", patched(good, 26, 2)},
        {"12-bit pixels", patched(good, 28, 12)},
        {"run-length compressed", patched(palette, 30, 1)},
        {"pixel offset past the end", patched(good, 13, 0x70)},
        {"colour table cut short", Bytes(palette.begin(), palette.begin() + 60)},
        {"header size 20", patched(good, 14, 20)},
    };
    // Every broken file must make DecodeBmp return nothing.
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(DecodeBmp(bytes)) << name;
}

// The picture of `rgb` in another format, written by OpenCV (an alpha channel when given), at
// 8 bits, 16 bits or in floating point (`depth`).
Bytes Encoded(const char* extension, int width, int height, int alpha = -1, int depth = CV_8U,
              const std::vector<int>& parameters = {}) {
    // Pixels go in as blue, green, red (OpenCV's order), with alpha fourth when given.
    auto rgb = ColouredText(width, height, 0);
    cv::Mat image(height, width, alpha < 0 ? CV_8UC3 : CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = rgb[static_cast<std::size_t>(y * width + x)];
            std::uint8_t* out = image.ptr<std::uint8_t>(y) + image.channels() * x;
            out[0] = pixel & 0xFF;
            out[1] = (pixel >> 8) & 0xFF;
            out[2] = (pixel >> 16) & 0xFF;
            if (alpha >= 0) out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    // Scaling by 257 maps 255 to 65535 for 16 bits; 1/255 maps 8-bit levels onto 0 to 1 for
    // floating point.
    if (depth != CV_8U) image.convertTo(image, depth, depth == CV_16U ? 257.0 : 1.0 / 255);
    std::vector<std::uint8_t> bytes;
    cv::imencode(extension, image, bytes, parameters);
    return bytes;
}

// The picture of `rgb` as an interlaced (Adam7) PNG, written by libpng: OpenCV writes none. With
// `alpha`, every pixel has that alpha.
Bytes InterlacedPng(int width, int height, int alpha = -1) {
    auto rgb = ColouredText(width, height, 0);
    const int channels = alpha >= 0 ? 4 : 3;
    std::vector<png_byte> pixels;
    for (std::uint32_t pixel : rgb) {
        pixels.insert(pixels.end(),
                      {static_cast<png_byte>(pixel >> 16), static_cast<png_byte>(pixel >> 8),
                       static_cast<png_byte>(pixel)});
        if (alpha >= 0) pixels.push_back(static_cast<png_byte>(alpha));
    }
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) {
        // Row pointers point into pixels, which must not grow after this loop.
        rows.push_back(&pixels[static_cast<std::size_t>(y) * width * channels]);
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The lambda captures nothing, so it converts to libpng's function pointer; it appends each
    // written block to out, passed as the I/O pointer. No flush function is given.
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(writer));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8,
                 alpha >= 0 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// giflib output function: UserData is the Bytes pointer handed to EGifOpen, and the whole length
// is reported written.
int WriteToBytes(GifFileType* file, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(file->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A GIF of orange and blue stripes through giflib, `transparent` its transparent colour index
// (-1: none).
Bytes StripedGif(int width, int height, int transparent = -1) {
    Bytes out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, WriteToBytes, &error);
    // Index 0 is blue, the ground; index 1 orange.
    GifColorType colours[2] = {{0x1E, 0x4F, 0xA0}, {0xF0, 0x8C, 0x1E}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(file, width, height, 1, 0, map);
    if (transparent >= 0) {
        // Disposal 0, no user input, no delay, then the transparent index; the extension precedes
        // the image it applies to.
        GraphicsControlBlock control{0, false, 0, transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    }
    EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Stripes three pixels wide: x 0 to 2 take index 0 (blue), x 3 to 5 index 1 (orange), and
        // so on.
        for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = (x / 3) % 2;
        EGifPutLine(file, row.data(), width);
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

// A GIF made of a logical screen and frames with no pixel data.
Bytes GifFrames(int screenWidth, int screenHeight, std::vector<std::pair<int, int>> frames) {
    auto le16 = [](Bytes& out, int value) {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    // Screen sizes are little-endian; the three bytes after them say no global colour table,
    // background 0, no aspect ratio.
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    le16(out, screenWidth);
    le16(out, screenHeight);
    out.insert(out.end(), {0, 0, 0});
    for (auto [width, height] : frames) {
        // 0x2C opens each image descriptor, placed at 0, 0 with the given size; 0x3B below ends
        // the file.
        out.push_back(0x2C);
        le16(out, 0);
        le16(out, 0);
        le16(out, width);
        le16(out, height);
        out.insert(out.end(), {0, 2, 0});  // no colour table, code size 2, no data
    }
    out.push_back(0x3B);
    return out;
}

class DecodeImageTest : public testing::Test {
  protected:
    // Runs once before the suite, so library messages are silenced for every test in it.
    static void SetUpTestSuite() { SilenceImageLibraries(); }
};

TEST_F(DecodeImageTest, ChecksSizeBeforeDecodingAndRefusesBrokenData) {
    Bytes jpeg = Encoded(".jpg", 64, 32);
    Bytes tiff = Encoded(".tiff", 40, 20);
    Bytes png = Encoded(".png", 40, 20);
    // PNG width is big-endian at bytes 16 to 19; writing 00 01 11 over the first three of 40
    // (0x28) gives 0x00011128, 69928 px. The IHDR CRC over its type and 13 data bytes (12 to 28)
    // is rewritten at 29 to 32, so only the size is wrong.
    auto sizePatched = [](Bytes bytes, std::size_t at) {  // a PNG claiming 70000 px of width
        bytes[at] = 0;
        bytes[at + 1] = 1;
        bytes[at + 2] = 0x11;
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &bytes[12], 17));  // of IHDR
        for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        ImageProblem problem;
    };
    // Together the cases place the accepted side length between 15 and 8192: 15 x 8192 passes, 14
    // high and 8193 wide fail.
    const Case cases[] = {
        {"bitfields BMP", test::BitfieldsBmp32(40, 20, ColouredText(40, 20, 0)),
         ImageProblem::None},
        {"capture BMP", test::Bmp(test::BmpLayout::Rgb32, 40, 20, ColouredText(40, 20, 0)),
         ImageProblem::None},
        {"PNG", png, ImageProblem::None},
        {"PNG with alpha", Encoded(".png", 40, 20, 128), ImageProblem::None},
        {"JPEG", jpeg, ImageProblem::None},
        {"GIF", StripedGif(40, 20), ImageProblem::None},
        {"TIFF", tiff, ImageProblem::None},
        {"smallest sides", Encoded(".png", 15, 8192), ImageProblem::None},
        {"1x1", Encoded(".png", 1, 1), ImageProblem::Size},
        {"14 px high", Encoded(".png", 200, 14), ImageProblem::Size},
        {"14 px high GIF", StripedGif(200, 14), ImageProblem::Size},
        {"14 px high TIFF", Encoded(".tiff", 200, 14), ImageProblem::Size},
        {"14 px high JPEG", Encoded(".jpg", 200, 14), ImageProblem::Size},
        {"8193 px wide BMP", test::BitfieldsBmp32(8193, 15, ColouredText(8193, 15, 0)),
         ImageProblem::Size},
        {"huge PNG header", test::PngHeaderOnly(100000, 100000), ImageProblem::Size},
        {"huge width in a whole PNG", sizePatched(png, 16), ImageProblem::Size},
        {"PNG header without pixels", test::PngHeaderOnly(100, 100), ImageProblem::Format},
        {"truncated JPEG", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         ImageProblem::Format},
        {"JPEG without its end", Bytes(jpeg.begin(), jpeg.end() - 2), ImageProblem::Format},
        {"truncated TIFF", Bytes(tiff.begin(), tiff.begin() + 16), ImageProblem::Format},
        {"GIF frame outside its screen", GifFrames(100, 100, {{101, 100}}), ImageProblem::Format},
        {"text", ToBytes("not an image at all"), ImageProblem::Format},
        {"nothing", Bytes(), ImageProblem::Format},
    };
    for (const Case& c : cases) {
        DecodedImage image = DecodeImage(c.bytes);
        EXPECT_EQ(image.problem, c.problem) << c.name;
        // Pixels are present exactly when there is no problem.
        EXPECT_EQ(image.image.bgr.empty(), c.problem != ImageProblem::None) << c.name;
    }
}

// Colours of pixel (x, y): blue, green, red.
std::array<int, 3> ColourAt(const RgbImage& image, int x, int y) {
    // Pixels are stored row by row, three bytes each, so (x, y) starts at 3 * (y * width + x).
    const std::uint8_t* p = &image.bgr[3 * static_cast<std::size_t>(y * image.width + x)];
    return {p[0], p[1], p[2]};
}

TEST_F(DecodeImageTest, EveryFormatKeepsItsColours) {
    const int width = 30, height = 20;
    auto rgb = ColouredText(width, height, 0);
    // The source value rearranged into decoded order: blue, green, red.
    auto expected = [&](int x, int y) {
        std::uint32_t pixel = rgb[static_cast<std::size_t>(y * width + x)];
        return std::array<int, 3>{Channel(pixel, 0), Channel(pixel, 8), Channel(pixel, 16)};
    };
    const std::pair<const char*, Bytes> lossless[] = {
        {"capture BMP", test::Bmp(test::BmpLayout::Rgb32, width, height, rgb)},
        {"PNG", Encoded(".png", width, height)},
        {"TIFF", Encoded(".tiff", width, height)},
        {"16-bit PNG", Encoded(".png", width, height, -1, CV_16U)},
        {"16-bit TIFF", Encoded(".tiff", width, height, -1, CV_16U)},
        {"interlaced PNG", InterlacedPng(width, height)},
    };
    for (const auto& [name, bytes] : lossless) {
        DecodedImage image = DecodeImage(bytes);
        ASSERT_EQ(image.problem, ImageProblem::None) << name;
        // The sample points include both corners, so row order and row padding errors show.
        for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {29, 19}}) {
            EXPECT_EQ(ColourAt(image.image, x, y), expected(x, y)) << name << " " << x << "," << y;
        }
    }
    // JPEG: lossy, but orange stays orange (red high, blue low) and blue stays blue.
    cv::Mat flat(height, width, CV_8UC3, cv::Scalar(0x1E, 0x8C, 0xF0));
    flat.colRange(0, width / 2).setTo(cv::Scalar(0xA0, 0x4F, 0x1E));
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", flat, jpeg);
    DecodedImage image = DecodeImage(jpeg);
    ASSERT_EQ(image.problem, ImageProblem::None);
    // Samples sit three pixels in from each edge, away from the blurring at the middle boundary.
    auto blue = ColourAt(image.image, 2, 10), orange = ColourAt(image.image, width - 3, 10);
    EXPECT_GT(blue[0], 0x80);
    EXPECT_LT(blue[2], 0x40);
    EXPECT_GT(orange[2], 0xC0);
    EXPECT_LT(orange[0], 0x40);
    // GIF: the stripes in their colours; a transparent colour on white.
    for (int transparent : {-1, 0}) {
        DecodedImage gif = DecodeImage(StripedGif(width, height, transparent));
        ASSERT_EQ(gif.problem, ImageProblem::None);
        // The transparent index 0 is blue, so x = 0 becomes white while x = 4 in an orange stripe
        // keeps its colour.
        std::array<int, 3> ground = transparent == 0 ? std::array<int, 3>{255, 255, 255}
                                                     : std::array<int, 3>{0xA0, 0x4F, 0x1E};
        EXPECT_EQ(ColourAt(gif.image, 0, 5), ground) << transparent;
        EXPECT_EQ(ColourAt(gif.image, 4, 5), (std::array<int, 3>{0x1E, 0x8C, 0xF0})) << transparent;
    }
    // Transparent and translucent PNG pixels are laid on white, rounded to the nearest level.
    for (int alpha : {0, 128, 255}) {
        for (bool interlaced : {false, true}) {
            DecodedImage translucent =
                DecodeImage(interlaced ? InterlacedPng(width, height, alpha)
                                       : Encoded(".png", width, height, alpha));
            ASSERT_EQ(translucent.problem, ImageProblem::None);
            for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {29, 19}}) {
                std::array<int, 3> over = expected(x, y);
                for (int& level : over) {
                    // Blend on white: alpha 128 and level 30 give (30 * 128 + 255 * 127) / 255 =
                    // 142.06, rounded to 142; alpha 0 gives 255, alpha 255 leaves the level.
                    level = static_cast<int>(
                        std::lround((level * alpha + 255.0 * (255 - alpha)) / 255));
                }
                EXPECT_EQ(ColourAt(translucent.image, x, y), over)
                    << alpha << (interlaced ? " interlaced " : " ") << x << "," << y;
            }
        }
    }
}

// A JPEG whose frame claims `width` x `height` (64 x 32 of data behind it), with the bytes FF 00
// before its segments, which a walk of the headers could take for a segment of its own.
Bytes JpegWithStuffedZeroBeforeFrame(int width, int height) {
    Bytes jpeg = Encoded(".jpg", 64, 32);
    // Finds the first FF C0 frame marker; after marker, length and precision, bytes 5 and 6 hold
    // the height and 7 and 8 the width, big-endian.
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    // Inserted after the two start bytes, so the FF 00 comes before every segment.
    jpeg.insert(jpeg.begin() + 2, {0xFF, 0x00});
    return jpeg;
}

// A one-strip grey TIFF with the directory `entries` (tag, LONG value; StripOffsets is filled in)
// and `dataBytes` bytes of pixels.
Bytes HandMadeTiff(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries,
                   std::size_t dataBytes) {
    // Little-endian TIFF header with the directory at offset 8.
    Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // Pixels begin right after the directory: header 8, count 2, 12 per entry, next-directory
    // offset 4; 11 entries give 146.
    const auto pixels = static_cast<std::uint32_t>(8 + 2 + 12 * entries.size() + 4);
    le(static_cast<std::uint32_t>(entries.size()), 2);
    for (auto [tag, value] : entries) {
        le(tag, 2);
        // Each entry is type LONG with a count of 1, its value in the entry.
        le(4, 2);  // LONG
        le(1, 4);
        le(tag == 273 ? pixels : value, 4);
    }
    // A next-directory offset of 0 makes this the only directory.
    le(0, 4);
    out.insert(out.end(), dataBytes, 0x80);
    return out;
}

// 16 x 16 grey pixels whose directory holds ImageWidth and ImageLength twice: first `width` x
// `height`, then 16 x 16.
Bytes TiffWithSizeTwice(std::uint32_t width, std::uint32_t height) {
    // Tags 256 and 257 are width and length, each given twice, then bits, compression,
    // photometric, strip offset, samples, rows per strip and strip bytes; 256 bytes fill 16 x 16
    // at 8 bits.
    return HandMadeTiff({{256, width},
                         {256, 16},
                         {257, height},
                         {257, 16},
                         {258, 8},
                         {259, 1},
                         {262, 1},
                         {273, 0},
                         {277, 1},
                         {278, 16},
                         {279, 256}},
                        256);
}

// 20 x 20 grey pixels of 32-bit IEEE floating point.
Bytes FloatTiff() {
    // SampleFormat (339) of 3 marks IEEE floating point; 20 x 20 pixels at 4 bytes each fill 1600
    // bytes.
    return HandMadeTiff({{256, 20},
                         {257, 20},
                         {258, 32},
                         {259, 1},
                         {262, 1},
                         {273, 0},
                         {277, 1},
                         {278, 20},
                         {279, 1600},
                         {339, 3}},
                        1600);
}

// A GIF with `blocks` one-byte comment blocks before its one frame.
Bytes GifWithComments(int blocks) {
    Bytes gif = StripedGif(16, 16);
    // 0x21 0xFE opens a comment extension; each block is a length of 1 and one byte, and a 0 byte
    // ends them.
    Bytes comments = {0x21, 0xFE};
    for (int i = 0; i < blocks; ++i) comments.insert(comments.end(), {1, 'c'});
    comments.push_back(0);
    // After the header (13 bytes) and the two-colour table (6 bytes).
    gif.insert(gif.begin() + 19, comments.begin(), comments.end());
    return gif;
}

// The size each decoder reports before decoding is the size it decodes, whatever the other
// headers say; files that need more than one largest picture are refused before their pixels.
TEST_F(DecodeImageTest, AdmitsThePictureItsDecoderWillDecodeBeforeAnyPixel) {
    const std::vector<int> progressive = {cv::IMWRITE_JPEG_PROGRESSIVE, 1};
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::pair<int, int>> admitted;  // the size given to `admit`
        ImageProblem problem;
    };
    // An empty admitted size means the file is refused before admit is called; a size with Format
    // means the pixels behind the admitted header do not match it.
    const Case cases[] = {
        {"JPEG with FF 00 before a frame over the bounds",
         JpegWithStuffedZeroBeforeFrame(20000, 32), std::nullopt, ImageProblem::Size},
        {"JPEG with FF 00 before a frame larger than its data",
         JpegWithStuffedZeroBeforeFrame(100, 50), std::pair{100, 50}, ImageProblem::Format},
        {"progressive JPEG", Encoded(".jpg", 64, 32, -1, CV_8U, progressive), std::pair{64, 32},
         ImageProblem::None},
        {"TIFF with its size twice, the first over the bounds", TiffWithSizeTwice(16384, 16384),
         std::nullopt, ImageProblem::Size},
        {"TIFF with its size twice", TiffWithSizeTwice(20, 20), std::pair{20, 20},
         ImageProblem::Format},
        {"16-bit TIFF", Encoded(".tiff", 40, 20, -1, CV_16U), std::pair{40, 20},
         ImageProblem::None},
        {"16-bit PNG with alpha", Encoded(".png", 40, 20, 128, CV_16U), std::pair{40, 20},
         ImageProblem::None},
        {"LogLuv TIFF (OpenCV's floating point)", Encoded(".tiff", 40, 20, -1, CV_32F),
         std::pair{40, 20}, ImageProblem::None},
        {"floating-point TIFF", FloatTiff(), std::nullopt, ImageProblem::Format},
        {"GIF with a few comments", GifWithComments(1000), std::pair{16, 16}, ImageProblem::None},
        {"GIF with 200,000 comment blocks", GifWithComments(200000), std::nullopt,
         ImageProblem::Format},
        {"capture BMP", test::Bmp(test::BmpLayout::Rgb32, 40, 20, ColouredText(40, 20, 0)),
         std::pair{40, 20}, ImageProblem::None},
    };
    for (const Case& c : cases) {
        std::optional<std::pair<int, int>> admitted;
        // Records the size offered and accepts it, so what DecodeImage decides afterwards is its
        // own.
        auto admit = [&](ImageSize size, std::uint64_t) {
            admitted = {static_cast<int>(size.width), static_cast<int>(size.height)};
            return true;
        };
        DecodedImage image =
            DecodeImage(c.bytes, {std::chrono::steady_clock::time_point::max(), admit});
        EXPECT_EQ(image.problem, c.problem) << c.name;
        EXPECT_EQ(admitted, c.admitted) << c.name;
        if (image.problem == ImageProblem::None) {
            // A decoded picture must have exactly the size that was admitted.
            EXPECT_EQ(std::pair(image.image.width, image.image.height), *admitted) << c.name;
        }
    }
}

// Refused by `admit`: nothing decoded. Past the deadline: a time problem, not a picture.
TEST_F(DecodeImageTest, StopsWhenRefusedOrPastTheDeadline) {
    const std::pair<const char*, Bytes> files[] = {
        {"BMP", test::Bmp(test::BmpLayout::Rgb32, 40, 20, ColouredText(40, 20, 0))},
        {"PNG", Encoded(".png", 40, 20)},
        {"JPEG", Encoded(".jpg", 40, 20)},
        {"TIFF", Encoded(".tiff", 40, 20)},
        {"GIF", StripedGif(40, 20)},
    };
    // A deadline already one second past.
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    for (const auto& [name, bytes] : files) {
        // An admit that refuses every size must end in a Size problem before any pixel is decoded.
        EXPECT_EQ(DecodeImage(bytes, {std::chrono::steady_clock::time_point::max(),
                                      [](ImageSize, std::uint64_t) { return false; }})
                      .problem,
                  ImageProblem::Size)
            << name;
        if (std::string_view(name) != "BMP") {  // our own reader is one pass over the rows
            // An empty admit with the past deadline isolates the time check.
            EXPECT_EQ(DecodeImage(bytes, {past, {}}).problem, ImageProblem::Time) << name;
        }
    }
}

}  // namespace
}  // namespace vt::ocrd
