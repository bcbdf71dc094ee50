/*
 * Decodes a JPEG from memory with libjpeg into a BGR RgbImage. Errors leave by longjmp back to the
 * setjmp in Decode, which turns them into Format; warnings that the data ended early set a flag
 * that also makes the result Format. Once the header is read, the estimated working memory
 * (coefficient buffers plus a fixed overhead) is offered to limits.admit and then becomes
 * libjpeg's memory cap, before decompression starts. DecodeJpeg owns the libjpeg object, destroys
 * it on every path, and empties the image whenever the result is not None.
 */
#include "service/image/jpeg_decode.h"

#include <jerror.h>
#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <algorithm>
#include <vector>

namespace vt::ocrd {
namespace {

// libjpeg's memory beside its coefficients: tables, row buffers, the colour converter.
constexpr std::uint64_t kJpegOverheadBytes = 4 * 1024 * 1024;

// `manager` must stay the first member: info->err points at it, and the callbacks cast that
// pointer back to JpegErrors.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated = false;
};

[[noreturn]] void LeaveOnError(j_common_ptr info) {
    // Stands in for libjpeg's default error exit, which would end the process; control returns to
    // the setjmp in Decode.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are kept quiet; those that the data ended before the picture are noted (libjpeg fills
// the rest with grey).
void NoteWarning(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    // A negative level is a warning; trace messages come with levels of zero and above and are
    // ignored.
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
    }
}

void Silent(j_common_ptr) {}

// The memory libjpeg holds for the coefficients of a progressive or multi-scan file: all of them
// at once, two bytes each.
std::uint64_t CoefficientBytes(jpeg_decompress_struct& info) {
    // A single-scan file is decoded block row by block row, so no whole-image coefficient buffer
    // is counted.
    if (!jpeg_has_multiple_scans(&info)) return 0;
    int maxH = 1, maxV = 1;
    for (int i = 0; i < info.num_components; ++i) {
        maxH = std::max(maxH, info.comp_info[i].h_samp_factor);
        maxV = std::max(maxV, info.comp_info[i].v_samp_factor);
    }
    std::uint64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        // Blocks per component: the width scaled by the component's sampling factor over the
        // largest factor, rounded up to whole 8-pixel blocks. Width 1000 with factor 1 of a
        // maximum of 2 gives (1000 + 15) / 16 = 63.
        std::uint64_t blocksWide =
            (static_cast<std::uint64_t>(info.image_width) * component.h_samp_factor + 8 * maxH -
             1) /
            (8 * maxH);
        std::uint64_t blocksHigh =
            (static_cast<std::uint64_t>(info.image_height) * component.v_samp_factor + 8 * maxV -
             1) /
            (8 * maxV);
        // One extra block each way as a margin; each block holds DCTSIZE2 (64) coefficients.
        bytes += (blocksWide + 1) * (blocksHigh + 1) * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// Adobe's CMYK is stored inverted: each ink's level times the key's gives the colour.
void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned key = cmyk[3];
        // Rounded to nearest: a level of 255 under a key of 128 gives (32640 + 127) / 255 = 128.
        bgr[0] = static_cast<std::uint8_t>((cmyk[2] * key + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((cmyk[1] * key + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((cmyk[0] * key + 127) / 255);
    }
}

// Everything that libjpeg may leave by a long jump lives in the caller or in plain values.
ImageProblem Decode(ByteSpan data, const DecodeLimits& limits, jpeg_decompress_struct& info,
                    JpegErrors& errors, std::vector<std::uint8_t>& cmykRow, RgbImage& out) {
    // The first return of setjmp is zero and decoding goes on; a later longjmp from libjpeg
    // returns here with 1.
    if (setjmp(errors.jump)) return ImageProblem::Format;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || errors.truncated) {
        return ImageProblem::Format;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK come out as four-byte CMYK rows for CmykToBgr; libjpeg converts every other
    // space straight to BGR.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    const ImageSize size{info.image_width, info.image_height};
    const std::uint64_t working = CoefficientBytes(info) + kJpegOverheadBytes;
    if (!limits.admit(size, working)) return ImageProblem::Size;
    // The admitted estimate becomes libjpeg's memory cap.
    info.mem->max_memory_to_use = static_cast<long>(working);
    jpeg_start_decompress(&info);
    // No scaling is asked for, so the output sides should equal the header's; out.bgr is sized
    // from the header, so any other sides are refused.
    if (info.output_width != info.image_width || info.output_height != info.image_height) {
        return ImageProblem::Format;
    }
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.bgr.resize(DecodedBytes(size));
    if (cmyk) cmykRow.resize(static_cast<std::size_t>(out.width) * 4);
    // The deadline is checked every kRowsBetweenDeadlineChecks rows, from row 0 on.
    while (info.output_scanline < info.output_height) {
        if (info.output_scanline % kRowsBetweenDeadlineChecks == 0 &&
            std::chrono::steady_clock::now() > limits.deadline) {
            return ImageProblem::Time;
        }
        std::uint8_t* row =
            &out.bgr[static_cast<std::size_t>(info.output_scanline) * out.width * 3];
        // A CMYK row goes to cmykRow and is converted into its place in the picture; other rows
        // land in place directly.
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1) return ImageProblem::Format;
        if (cmyk) CmykToBgr(cmykRow.data(), row, out.width);
        // A truncation warning during this row means libjpeg filled the rest, so decoding stops at
        // once.
        if (errors.truncated) return ImageProblem::Format;
    }
    jpeg_finish_decompress(&info);
    // jpeg_finish_decompress reads the rest of the data and may warn of truncation too.
    return errors.truncated ? ImageProblem::Format : ImageProblem::None;
}

}  // namespace

DecodedImage DecodeJpeg(ByteSpan data, const DecodeLimits& limits) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveOnError;
    errors.manager.emit_message = NoteWarning;
    errors.manager.output_message = Silent;
    jpeg_create_decompress(&info);
    std::vector<std::uint8_t> cmykRow;
    DecodedImage decoded;
    // cmykRow and the image live here, outside Decode, so a long jump leaves them in a defined
    // state.
    decoded.problem = Decode(data, limits, info, errors, cmykRow, decoded.image);
    // Called on every path, after a long jump as well, so libjpeg's memory is released.
    jpeg_destroy_decompress(&info);
    if (decoded.problem != ImageProblem::None) decoded.image = {};
    return decoded;
}

}  // namespace vt::ocrd
