#pragma once
// The client of the OCR service's general text recognition endpoint ("accurate_basic").

#include "text/text.h"
#include "token/worker_context.h"
#include "veltrace_config.h"

namespace vt {

// How long the client waits for an answer. The service may spend its whole recognition budget on
// a large picture, after decoding it and waiting for earlier pictures; until then the connection
// stays quiet.
inline constexpr int kAnswerWaitSeconds = config::kRecognitionBudgetSeconds + 30;

// The service's UTF-8 answer as local text, cut at its first zero byte; every character is kept,
// malformed UTF-8 becomes "?".
Text Utf8ToLocalText(const Bytes& utf8);

class OcrClient {
  public:
    explicit OcrClient(const WorkerContext& context) : context_(context) {}

    void Destroy() {}
    OcrClient Copy() const { return *this; }

    // Posts "detect_direction=true&<name>=<value>" to the endpoint with the token and the device
    // identifier in the query, inserted without encoding; the value arrives encoded as the caller
    // wants it. Returns the answer as local text, empty when no answer came, and leaves the same
    // text in the hidden box 返回验证. `failure`, when given, learns why no answer came.
    Text Recognise(Text parameterValue, const Text& accessToken, const Text& deviceId,
                   const Text& parameterName, RequestFailure* failure = nullptr) const;

  private:
    const WorkerContext& context_;
};

}  // namespace vt
