/*
 * Builds the request targets and the form body the program sends to the service, and picks the
 * token and the error code out of its answers by plain text matching rather than by parsing JSON.
 */
#include "service/service_requests.h"

#include <regex>

#include "codecs/base64.h"
#include "codecs/text_between.h"
#include "codecs/url_encode.h"

namespace vt::ocrd::test {

std::string TokenTarget(const std::string& parameters) {
    return "/oauth/2.0/token?grant_type=client_credentials&" + parameters;
}

std::string RecognitionTarget(const std::string& token) {
    return "/rest/2.0/ocr/v1/accurate_basic?access_token=" + token +
           "&aipSdk=Android&aipSdkVersion=1_3_3&aipDevid=7c2e9b14-5f03-4e7c-b6c1-0d9f4c37a25e";
}

// The image is base64-encoded and then URL-encoded for the form field.
std::string ImageBody(const Bytes& image) {
    return "detect_direction=true&image=" + UrlEncode(Base64Encode(image), true, true);
}

std::string TokenIn(const std::string& answer) {
    // Only finds the token when "scope" directly follows "access_token" in the answer.
    return TextBetween(answer, "\"access_token\":\"", "\",\"scope\":\"");
}

int ErrorCodeOf(const std::string& answer) {
    std::smatch match;
    // The whole answer must be exactly that object: {"error_code":110,"error_msg":"x"} gives 110,
    // while any extra field or whitespace gives -1.
    static const std::regex shape(R"(^\{"error_code":(\d+),"error_msg":"[^"]+"\}$)");
    return std::regex_match(answer, match, shape) ? std::stoi(match[1]) : -1;
}

}  // namespace vt::ocrd::test
