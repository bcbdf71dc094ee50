#pragma once
// The service's routes: which endpoint answers a method and path, how large a body it takes, and
// whether it runs on a worker.

#include <cstddef>
#include <functional>
#include <string_view>

#include "service/http/answers.h"
#include "service/http/recognition_endpoint.h"
#include "service/token/token_issuer.h"

namespace vt::ocrd {

inline constexpr const char* kTokenPath = "/oauth/2.0/token";
inline constexpr const char* kRecognitionPath = "/rest/2.0/ocr/v1/accurate_basic";

// A body that ends early or breaks its chunked coding ends its connection and never reaches a
// route.
enum class BodyState {
    Complete,
    TooLarge,  // over the route's limit; not kept
    NoRoom,    // the bodies under way held the whole body budget; not kept
};

struct HttpRequest {
    std::string_view query;  // the request target after "?", as sent
    std::string_view body;   // empty unless Complete
    BodyState bodyState = BodyState::Complete;
};

struct Route {
    std::size_t maxBody = 0;
    bool onWorker = false;  // heavy work: handed to the recognition workers
    std::function<HttpAnswer(const HttpRequest&)> answer;
};

class Routes {
  public:
    Routes(const TokenIssuer& tokens, RecognitionEndpoint& recognition, std::size_t maxBody);

    // The route of `method` and `path`; HEAD goes where GET goes. Anything else gets the route
    // of the "unsupported method" answer.
    const Route& Find(std::string_view method, std::string_view path) const;

  private:
    Route tokenGet_;
    Route tokenPost_;
    Route recognition_;
    Route unknown_;
};

}  // namespace vt::ocrd
