/*
 * Answers a recognition request. It checks the query's access token, then parses the form body,
 * validates the switch options, base64-decodes the image field and decodes the picture, and runs
 * the engine under one deadline. Each failure becomes an error answer string, which leaves ImageOf
 * as the variant's second alternative. The pixel share taken during decoding lives in a local of
 * Answer, so the decoded picture's memory stays counted until recognition returns.
 */
#include "service/http/recognition_endpoint.h"

#include <array>
#include <variant>

#include "service/http/answers.h"
#include "service/http/base64_decode.h"
#include "service/http/form.h"
#include "service/image/image_decode.h"
#include "service/token/random_text.h"

namespace vt::ocrd {
namespace {

// Options of the cloud endpoint that take "true" or "false". They are checked and accepted; the
// local engine has no use for them.
constexpr std::array<std::string_view, 4> kSwitches = {"detect_direction", "paragraph",
                                                       "probability", "multidirectional_recognize"};

bool SwitchesValid(const FormFields& form) {
    for (std::string_view name : kSwitches) {
        // An absent switch is accepted; only a value other than exactly "true" or "false" fails,
        // so "True" or "1" is refused.
        const std::string* value = FindField(form, name);
        if (value && *value != "true" && *value != "false") return false;
    }
    return true;
}

bool TokenValid(const TokenIssuer& tokens, std::string_view query) {
    auto fields = ParseForm(query);
    // A query that fails to parse, or that has no access_token, gives no token, and the request is
    // refused as InvalidToken.
    const std::string* token = fields ? FindField(*fields, "access_token") : nullptr;
    return token && tokens.IsValid(*token);
}

// The decoded image of the form, or the error answer. The image's share of `pixels` is taken
// into `share` once its decoder has read its size, before any pixel is decoded.
std::variant<RgbImage, std::string> ImageOf(std::string_view body, PixelBudget& pixels,
                                            PixelBudget::Share& share,
                                            std::chrono::steady_clock::time_point deadline) {
    auto form = ParseForm(body);
    if (!form) return OcrErrorAnswer(OcrError::InvalidParam, "invalid param: malformed form body");
    if (!SwitchesValid(*form)) return OcrErrorAnswer(OcrError::InvalidParam);
    const std::string* image = FindField(*form, "image");
    if (!image) {
        if (FindField(*form, "url")) {
            return OcrErrorAnswer(OcrError::InvalidParam,
                                  "invalid param: url is not supported by the local service, "
                                  "send the image itself");
        }
        return OcrErrorAnswer(OcrError::NotEnoughParam);
    }
    if (image->empty()) return OcrErrorAnswer(OcrError::EmptyImage);
    auto bytes = DecodeBase64(*image);
    if (!bytes) return OcrErrorAnswer(OcrError::ImageFormat);
    // The decoder calls this once it knows the picture's size. Take may wait until the share fits,
    // and the lambda always returns true, so no picture is refused here.
    auto admit = [&](ImageSize size, std::uint64_t workingBytes) {
        share = pixels.Take(size, workingBytes);
        return true;
    };
    DecodedImage decoded = DecodeImage(*bytes, {deadline, admit});
    switch (decoded.problem) {
        case ImageProblem::None:
            return std::move(decoded.image);
        case ImageProblem::Format:
            return OcrErrorAnswer(OcrError::ImageFormat);
        case ImageProblem::Size:
            return OcrErrorAnswer(OcrError::ImageSize);
        // A decode that runs past the deadline leaves the switch and is answered as Internal.
        case ImageProblem::Time:
            break;
    }
    return OcrErrorAnswer(OcrError::Internal);
}

}  // namespace

RecognitionEndpoint::RecognitionEndpoint(const TokenIssuer& tokens, OcrEngine& engine,
                                         std::chrono::milliseconds budget)
    : tokens_(tokens), engine_(engine), budget_(budget) {}

std::string RecognitionEndpoint::Answer(const RecognitionRequest& request) {
    if (!TokenValid(tokens_, request.query)) return OcrErrorAnswer(OcrError::InvalidToken);
    // This comes after the token check, so an unauthorised client gets InvalidToken even when its
    // body is too large.
    if (request.bodyTooLarge) return OcrErrorAnswer(OcrError::ImageSize);
    // One deadline covers both decoding and recognition, so time spent decoding shortens what the
    // engine gets.
    const auto deadline = std::chrono::steady_clock::now() + budget_;
    PixelBudget::Share pixelShare;  // held until the image has been recognised
    auto image = ImageOf(request.body, pixels_, pixelShare, deadline);
    if (auto* error = std::get_if<std::string>(&image)) return std::move(*error);

    auto lines = engine_.Recognise(std::get<RgbImage>(image), deadline);
    if (!lines) return OcrErrorAnswer(OcrError::Internal);
    return WordsAnswer(RandomLogId(), *lines);
}

}  // namespace vt::ocrd
