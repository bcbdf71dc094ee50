#include "recognition/recognition_job.h"

#include <algorithm>
#include <string>

#include "codecs/base64.h"
#include "codecs/url_encode.h"
#include "json/json_document.h"
#include "recognition/line_joins.h"
#include "recognition/ocr_client.h"
#include "recognition/result_batches.h"
#include "token/token_store.h"

namespace vt {
namespace {

// What a failed job says when the service could not be made to serve; the user has heard why.
constexpr char kServiceUnavailable[] = "识别服务无法使用";
constexpr std::string_view kInvalidTokenAnswer =
    "{\"error_code\":110,\"error_msg\":\"Access token invalid or no longer valid\"}";

Text ParameterValue(const WorkerContext& context, int mode) {
    if (mode != kImageMode) return context.window->ControlText(control::kUrl);
    return UrlEncode(Base64Encode(*context.values->imageBytes.Snapshot()), true, true);
}

Text TellNoAnswer(const WorkerContext& context) {
    const Text text = "遇到不可抗拒的未知错误\r\n请尝试删除运行目录下的log.ini以解决问题";
    context.Tell(text, MessageIcon::kStop, "程序出现不可逆的错误！");
    return text;
}

Text TellNoAnswerInTime(const WorkerContext& context) {
    const Text text = "识别服务在 " + std::to_string(kAnswerWaitSeconds) +
                      " 秒内没有给出结果，这次截图的文字未能识别。\r\n"
                      "请稍后重试，或框选较小的区域。";
    context.Tell(text, MessageIcon::kStop, "识别超时");
    return text;
}

// The failures after which the service itself may be at fault: gone, or not the one the program
// trusts. A timeout is not among them: a busy service is left to finish its work.
bool ServiceMayBeAtFault(RequestFailure failure) {
    return failure == RequestFailure::kRefused || failure == RequestFailure::kUntrusted ||
           failure == RequestFailure::kBroken;
}

// The answer to one request; when the service was at fault and could be made to serve again,
// the answer to the request tried once more. `told` is set when the user has already heard why
// there is no answer.
Text AnswerOf(const WorkerContext& context, const Text& value, bool& told,
              RequestFailure& failure) {
    const OcrClient client(context);
    auto recognise = [&] {
        return client.Recognise(value, context.values->accessToken.Get(),
                                context.values->deviceId.Get(), "image", &failure);
    };
    Text answer = recognise();
    if (!answer.empty() || !ServiceMayBeAtFault(failure) || !context.recoverService) return answer;
    if (context.recoverService()) return recognise();
    told = true;
    return answer;
}

// The answers in image mode that the user must hear of at once. An empty answer (no network,
// request failed) is reported but does not end the program: that would throw away the unsaved
// result text. Returns what the user was told, empty when nothing went wrong.
Text CheckImageAnswer(const WorkerContext& context, const Text& answer, bool told,
                      RequestFailure failure) {
    if (answer == kInvalidTokenAnswer) {
        const Text text = "当前Key已过期或被人使用，正在尝试获取新的Key！";
        context.Tell(text, MessageIcon::kStop, "Key验证失败");
        StartRenewalAfterRejection(context);
        return text;
    }
    if (!answer.empty()) return {};
    if (told) return kServiceUnavailable;
    return failure == RequestFailure::kTimeout ? TellNoAnswerInTime(context)
                                               : TellNoAnswer(context);
}

// The text of one recognised line; NUL characters of the answer are dropped (no character of
// local text has a zero byte).
Text LineText(JsonDocument& document, long long index) {
    Text line = document.GetText("words_result[" + std::to_string(index) + "].words");
    std::erase(line, '\0');
    return line;
}

}  // namespace

Text RecognitionJob(const WorkerContext& context, int mode) {
    JsonDocument document(context.scriptEngines);
    bool told = false;
    RequestFailure failure = RequestFailure::kNone;
    const Text answer = AnswerOf(context, ParameterValue(context, mode), told, failure);
    Text failed;
    if (mode == kImageMode) failed = CheckImageAnswer(context, answer, told, failure);

    // An answer that cannot be read (an error page, beyond the document's bound, or no engine
    // free while earlier answers run out their time) would otherwise look like "no text found".
    if (!document.Load(answer) && mode == kImageMode && !answer.empty()) {
        failed = TellNoAnswer(context);
    }
    // Every line takes bytes of the answer, so a count beyond its length can only come from an
    // answer that redefined the counting script; it must not keep the job appending forever.
    const long long lines =
        std::min<long long>(document.Count("words_result"), static_cast<long long>(answer.size()));
    ResultBatches batches(*context.window);
    if (mode != kImageMode) {
        for (long long i = 0; i < lines; ++i) batches.Add(LineText(document, i) + "\r\n");
    } else if (lines > 0) {
        const Text lineEnd = context.values->keepLineBreaks ? "\r\n" : "";
        // The first line meets what the box holds; each later one the line before it.
        Text before = context.window->ControlText(control::kResultBox);
        for (long long i = 0; i < lines; ++i) {
            Text line = LineText(document, i) + lineEnd;
            batches.Add(LineJoint(before, line) + line);
            if (!line.empty()) before = std::move(line);
        }
    }
    batches.Flush();
    context.window->SetProgressPosition(100);
    context.window->SetTimerPeriod(0);
    document.Destroy();
    return failed;
}

}  // namespace vt
