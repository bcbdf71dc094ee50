/*
 * Adapts the RequestObject calls to one curl::TransferRequest and one TransferResult per object.
 * Open starts an exchange, SetRequestHeader adds to it, and Send or SendBytes runs it
 * synchronously and stores the answer. The read methods return that stored answer. Open resets
 * only the method, URL, headers and answer, so timeouts, proxy, credentials and options carry over
 * to later exchanges.
 */
#include "platform/curl/curl_request_object.h"

#include <algorithm>

#include "platform/curl/curl_transfer.h"
#include "text/codepage.h"

namespace vt {
namespace {

using std::chrono::milliseconds;

// Credentials flag of SetProxyCredentials: 0 names the server's credentials, 1 the proxy's.
constexpr int kCredentialsForServer = 0;
constexpr int kCredentialsForProxy = 1;

class CurlRequestObject : public RequestObject {
  public:
    // The caller posts to one fixed address: a redirect may not take the request elsewhere.
    explicit CurlRequestObject(const CurlSettings& settings) : settings_(settings) {
        // Open never resets this flag, so it holds for every exchange of the object.
        request_.sameServerRedirectsOnly = true;
    }

    // No separate resolve limit is set. A non-positive value leaves the earlier limit; for
    // example, send 20000 and receive 60000 give a 60000 ms stall limit.
    void SetTimeouts(int /*resolveMs*/, int connectMs, int sendMs, int receiveMs) override {
        if (connectMs > 0) request_.connectTimeout = milliseconds(connectMs);
        const int stallMs = std::max(sendMs, receiveMs);
        if (stallMs > 0) request_.stallTimeout = milliseconds(stallMs);
    }

    // Any other setting leaves the proxy as it was, including one set earlier.
    void SetProxy(int setting, const Text& proxyServer) override {
        if (setting == kProxySettingProxy) request_.proxy = proxyServer;
    }

    // A flag other than 0 or 1 is ignored.
    void SetProxyCredentials(const Text& user, const Text& password, int flag) override {
        if (flag == kCredentialsForProxy) {
            request_.proxyUser = user;
            request_.proxyPassword = password;
        } else if (flag == kCredentialsForServer) {
            request_.serverUser = user;
            request_.serverPassword = password;
        }
    }

    void Open(const Text& method, const Text& url, bool async) override {
        // Only synchronous GET, POST and HEAD are accepted, compared case-sensitively. A refused
        // Open leaves the previous request and answer in place, and the following Send does
        // nothing.
        opened_ = !async && (method == "GET" || method == "POST" || method == "HEAD");
        if (!opened_) return;
        request_.method = method;
        request_.url = url;
        request_.headers.clear();
        answer_ = {};
    }

    void SetOption(int option, int value) override {
        if (option == kOptionEnableRedirects) request_.followRedirects = value != 0;
    }

    void SetRequestHeader(const Text& name, const Text& value) override {
        if (opened_) request_.headers.emplace_back(name, value);
    }

    // A text body goes out as UTF-8.
    void Send(const Text& body) override { SendBytes(ToBytes(Cp936ToUtf8(body))); }

    // Clearing opened_ makes a second Send without a new Open do nothing.
    void SendBytes(const Bytes& body) override {
        if (!opened_) return;
        request_.body = body;
        answer_ = curl::PerformTransfer(request_, settings_);
        opened_ = false;
    }

    Bytes ResponseBody() override { return answer_.body; }

    Text GetAllResponseHeaders() override {
        Text headers;
        // Index 0 is the final response's status line (OnHeader clears earlier responses' lines at
        // each status line), so it is skipped. The rest is joined by CRLF with none at the end,
        // and is empty after a failed exchange.
        for (size_t i = 1; i < answer_.headerLines.size(); ++i) {
            if (i > 1) headers += "\r\n";
            headers += answer_.headerLines[i];
        }
        return headers;
    }

    int Status() override { return answer_.status; }

    RequestFailure Failure() override { return answer_.failure; }

  private:
    const CurlSettings settings_;
    curl::TransferRequest request_;
    bool opened_ = false;
    curl::TransferResult answer_;
};

}  // namespace

CurlRequestObjectFactory::CurlRequestObjectFactory(CurlSettings settings)
    : settings_(std::move(settings)) {}

std::unique_ptr<RequestObject> CurlRequestObjectFactory::Create() {
    return std::make_unique<CurlRequestObject>(settings_);
}

}  // namespace vt
