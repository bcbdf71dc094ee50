/*
 * Builds the service's four routes once. Each route's answer function holds the token issuer or
 * the recognition endpoint by reference, so both must outlive the Routes. Find chooses a route by
 * exact path and method. Token failures go out with HTTP error statuses, while recognition answers
 * always carry 200 and put the error in the JSON.
 */
#include "service/http/routes.h"

#include <optional>

#include "service/http/form.h"
#include "service/http/token_endpoint.h"

namespace vt::ocrd {
namespace {

// Token bodies are capped on their own, apart from the recognition body limit passed in.
constexpr std::size_t kMaxTokenBody = 64 * 1024;

// Body fields first, then the query's: a token request may carry its parameters in either.
std::optional<FormFields> TokenParameters(std::string_view query, std::string_view body) {
    auto fields = ParseForm(body);
    auto queryFields = ParseForm(query);
    // A malformed form in either part refuses the whole request.
    if (!fields || !queryFields) return std::nullopt;
    fields->insert(fields->end(), queryFields->begin(), queryFields->end());
    return fields;
}

}  // namespace

Routes::Routes(const TokenIssuer& tokens, RecognitionEndpoint& recognition, std::size_t maxBody) {
    tokenGet_.answer = [&tokens](const HttpRequest& request) {
        // GET and HEAD read their parameters from the query only.
        return AnswerTokenRequest(tokens, ParseForm(request.query));
    };
    tokenPost_.maxBody = kMaxTokenBody;
    tokenPost_.answer = [&tokens](const HttpRequest& request) -> HttpAnswer {
        // Both TooLarge and NoRoom bodies get this 400.
        if (request.bodyState != BodyState::Complete) {
            return {400,
                    OAuthErrorAnswer("invalid_request", "request body too large or incomplete")};
        }
        return AnswerTokenRequest(tokens, TokenParameters(request.query, request.body));
    };
    recognition_.maxBody = maxBody;
    recognition_.onWorker = true;
    recognition_.answer = [&recognition](const HttpRequest& request) -> HttpAnswer {
        // A TooLarge body reaches the endpoint as its bodyTooLarge flag, so the endpoint writes
        // that error itself.
        if (request.bodyState == BodyState::NoRoom) {
            return {200, OcrErrorAnswer(OcrError::Internal,
                                        "service busy with other large images, try again")};
        }
        return {200, recognition.Answer(
                         {request.query, request.body, request.bodyState == BodyState::TooLarge})};
    };
    unknown_.answer = [](const HttpRequest&) -> HttpAnswer {
        return {404, OcrErrorAnswer(OcrError::UnsupportedMethod)};
    };
}

const Route& Routes::Find(std::string_view method, std::string_view path) const {
    // The paths must match exactly: "/oauth/2.0/token/" or a different case falls through to the
    // unknown route.
    if (path == kTokenPath) {
        if (method == "GET" || method == "HEAD") return tokenGet_;
        if (method == "POST") return tokenPost_;
    }
    if (path == kRecognitionPath && method == "POST") return recognition_;
    return unknown_;
}

}  // namespace vt::ocrd
