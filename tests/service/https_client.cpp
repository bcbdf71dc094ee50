/*
 * Sends HTTPS GET and POST requests to the local service through libcurl easy handles. Get and
 * Post create and free a handle for each request through SendOnce, while HttpsSession keeps one
 * handle across its calls so libcurl can reuse the connection. Every path goes through Send, which
 * sets the URL, CA file, timeout, body source and headers on the handle, performs the transfer,
 * and fills status and connection count only when the transfer succeeds.
 */
#include "service/https_client.h"

#include <curl/curl.h>

#include <algorithm>

namespace vt::ocrd::test {
namespace {

// libcurl write callback: appends each piece of the response to the string in WRITEDATA and
// reports all bytes taken, since a smaller count would make libcurl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Upload {
    const std::string* data;
    std::size_t sent = 0;
};

// Read callback for chunked uploads: copies at most the buffer's size from where the last call
// stopped and returns 0 once everything is sent, which ends the body. A 100-byte body read into a
// 64-byte buffer gives 64, then 36, then 0.
std::size_t ReadUpload(char* out, std::size_t size, std::size_t count, void* source) {
    auto* upload = static_cast<Upload*>(source);
    std::size_t n = std::min(size * count, upload->data->size() - upload->sent);
    upload->data->copy(out, n, upload->sent);
    upload->sent += n;
    return n;
}

// target is held by reference, so a request must not outlive the string it refers to.
struct HttpsRequest {
    const std::string& target;
    const std::string* body;  // POST when set
    bool chunked = false;
    std::chrono::seconds limit{120};
};

Reply Send(CURL* curl, int port, const std::string& caFile, const HttpsRequest& request) {
    Reply reply;
    std::string url = "https://127.0.0.1:" + std::to_string(port) + request.target;
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.limit.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // READDATA points at this local, so it must live until curl_easy_perform returns, which it
    // does within this call.
    Upload upload{request.body};
    if (request.body == nullptr) {
        // GET is set explicitly because a session handle may have sent a POST before.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        if (request.chunked) {
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
            curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        } else {
            // POSTFIELDS does not copy the body; it must stay alive until the transfer ends.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body->size()));
        }
    }
    // A null list when not chunked also clears a header list left on a reused handle by an earlier
    // chunked request.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // On a failed transfer status stays 0, the no-answer value, and connects stays 0.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &reply.connects);
    }
    curl_slist_free_all(headers);
    return reply;
}

Reply SendOnce(int port, const std::string& caFile, const HttpsRequest& request) {
    CURL* curl = curl_easy_init();
    Reply reply = Send(curl, port, caFile, request);
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace

Reply Get(int port, const std::string& caFile, const std::string& target) {
    return SendOnce(port, caFile, {target, nullptr});
}

Reply Post(int port, const std::string& caFile, const std::string& target, const std::string& body,
           bool chunked, std::chrono::seconds limit) {
    return SendOnce(port, caFile, {target, &body, chunked, limit});
}

HttpsSession::HttpsSession(int port, const std::string& caFile)
    : port_(port), caFile_(caFile), curl_(curl_easy_init()) {}

HttpsSession::~HttpsSession() {
    curl_easy_cleanup(curl_);
}

Reply HttpsSession::Get(const std::string& target) {
    return Send(curl_, port_, caFile_, {target, nullptr});
}

Reply HttpsSession::Post(const std::string& target, const std::string& body) {
    return Send(curl_, port_, caFile_, {target, &body});
}

}  // namespace vt::ocrd::test
