#pragma once
// The requests the program makes of the service, and what it reads in the answers.

#include <string>

#include "text/text.h"

namespace vt::ocrd::test {

// The two built-in client credentials, as query or form parameters.
inline constexpr const char* kPair1 =
    "client_id=Qm4TvLp8RxK2nHc7WsY3bJfA&client_secret=Zt5uNw2QeLr9Hk3VbP7mXc4JsD8yGa6F";
inline constexpr const char* kPair2 =
    "client_id=Hb7KpQ2wZr5TnL9vXc3MdF6s&client_secret=Yp3NqV8tKc2LwR6zBm9HsJ4xDf7GuT5e";

// The token request target for the client `parameters`.
std::string TokenTarget(const std::string& parameters);

// The request line the program sends: token and device identifier in the query.
std::string RecognitionTarget(const std::string& token);

// The body the program sends for a capture.
std::string ImageBody(const Bytes& image);

// The token as the program cuts it out of the answer.
std::string TokenIn(const std::string& answer);

// The error code of an error answer of the recognition endpoint, or -1 for any other text.
int ErrorCodeOf(const std::string& answer);

}  // namespace vt::ocrd::test
