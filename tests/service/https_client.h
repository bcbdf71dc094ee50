#pragma once
// A plain HTTPS client on libcurl, the library the program itself speaks through.

#include <chrono>
#include <string>

typedef void CURL;

namespace vt::ocrd::test {

struct Reply {
    long status = 0;  // 0: no answer
    std::string body;
    long connects = 0;  // connections opened for this request (0: an open one was used again)
};

// GET of `target` (path and query) from https://127.0.0.1:`port`, trusting only `caFile`.
Reply Get(int port, const std::string& caFile, const std::string& target);

// POST of `body`, with its length given or, with `chunked`, in chunked transfer encoding. The
// whole exchange may take `limit`.
Reply Post(int port, const std::string& caFile, const std::string& target, const std::string& body,
           bool chunked = false, std::chrono::seconds limit = std::chrono::seconds(120));

// Requests one after another through one libcurl handle, which keeps the connection open
// between them when the service allows it.
class HttpsSession {
  public:
    HttpsSession(int port, const std::string& caFile);
    ~HttpsSession();
    HttpsSession(const HttpsSession&) = delete;
    HttpsSession& operator=(const HttpsSession&) = delete;

    Reply Get(const std::string& target);
    Reply Post(const std::string& target, const std::string& body);

  private:
    int port_;
    std::string caFile_;
    CURL* curl_;
};

}  // namespace vt::ocrd::test
