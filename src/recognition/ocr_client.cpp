/*
 * Posts a recognition request and turns the UTF-8 reply into local text. Recognise builds the
 * address and form body, lends a request object to RequestObjectClient so its failure reason can
 * be read afterwards, then converts the answer and mirrors it into the answer control.
 */
#include "recognition/ocr_client.h"

#include <algorithm>
#include <memory>

#include "http/request_object_client.h"
#include "text/codepage.h"

namespace vt {

Text Utf8ToLocalText(const Bytes& utf8) {
    // Without a zero byte the whole buffer is converted.
    const auto end = std::find(utf8.begin(), utf8.end(), 0);
    return Utf8ToCp936(std::string_view(reinterpret_cast<const char*>(utf8.data()),
                                        static_cast<size_t>(end - utf8.begin())));
}

Text OcrClient::Recognise(Text parameterValue, const Text& accessToken, const Text& deviceId,
                          const Text& parameterName, RequestFailure* failure) const {
    const Text address =
        context_.service.Address("/rest/2.0/ocr/v1/accurate_basic?access_token=" + accessToken +
                                 "&aipSdk=Android&aipSdkVersion=1_3_3&aipDevid=" + deviceId);
    Text body;
    // 23 is "detect_direction=true&" (22 bytes) plus "=", so building the body needs no
    // reallocation.
    body.reserve(parameterValue.size() + parameterName.size() + 23);
    body.append("detect_direction=true&").append(parameterName).append("=");
    body.append(parameterValue);
    // The request object is lent to the client, so that the reason of a failure can be read.
    const std::unique_ptr<RequestObject> request = context_.requestObjects->Create();
    Text answer;
    if (request) {
        answer = Utf8ToLocalText(RequestObjectClient(
            *context_.requestObjects, address, 1, body, {}, {}, {}, {}, {}, false, {}, {},
            kAnswerWaitSeconds, {}, {}, std::nullopt, request.get()));
    }
    // Without a request object the answer stays empty and the failure reads kOther.
    if (failure) *failure = request ? request->Failure() : RequestFailure::kOther;
    context_.window->SetControlText(control::kRecognitionAnswer, answer);
    return answer;
}

}  // namespace vt
