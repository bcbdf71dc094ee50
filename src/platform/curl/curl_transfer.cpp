#include "platform/curl/curl_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <memory>
#include <string_view>

#include "platform/curl/cookie_store.h"
#include "platform/curl/curl_global.h"
#include "platform/curl/trusted_cas.h"

namespace vt::curl {
namespace {

// The response headers of one exchange (all responses of a redirect chain) may not exceed this.
constexpr size_t kMaxHeaderBytes = 256 * 1024;
constexpr long kMaxRedirects = 10;
// How often a quiet exchange is checked for a stall.
constexpr std::chrono::milliseconds kStallCheck{50};
constexpr const char* kFallbackSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What the callbacks collect while the exchange runs.
struct Reception {
    size_t maxBodyBytes = 0;
    size_t headerBytes = 0;
    std::vector<std::string> headerLines;
    Bytes body;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* reception = static_cast<Reception*>(user);
    const size_t bytes = size * count;
    if (bytes > reception->maxBodyBytes - reception->body.size()) return 0;  // fails the exchange
    reception->body.insert(reception->body.end(), data, data + bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* reception = static_cast<Reception*>(user);
    const size_t bytes = size * count;
    reception->headerBytes += bytes;
    if (reception->headerBytes > kMaxHeaderBytes) return 0;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A new status line starts the headers of the next response of a redirect chain.
    if (line.starts_with("HTTP/")) reception->headerLines.clear();
    if (!line.empty()) reception->headerLines.emplace_back(line);
    return bytes;
}

bool HasAny(std::string_view text, std::string_view bytes) {
    return text.find_first_of(bytes) != std::string_view::npos;
}

// "Name: value", or "Name;" for an empty value (curl's form for sending a header without one).
// Names and values that could break the request's framing are dropped.
HeaderList HeaderLines(const TransferRequest& request) {
    using namespace std::string_view_literals;
    // curl would otherwise wait for "100 Continue" before sending a larger body.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || HasAny(name, ":; \t\r\n\0"sv) || HasAny(value, "\r\n\0"sv)) continue;
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    return HeaderList(list);
}

bool IsSafeText(const std::string& text) {
    using namespace std::string_view_literals;
    return !HasAny(text, "\r\n\0"sv);
}

void SetMethodAndBody(CURL* easy, const TransferRequest& request) {
    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        // Never a null pointer: curl would then read the body from stdin.
        static const char kNoBody[] = "";
        curl_easy_setopt(
            easy, CURLOPT_POSTFIELDS,
            request.body.empty() ? kNoBody : reinterpret_cast<const char*>(request.body.data()));
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
}

void SetTrust(CURL* easy, const CurlSettings& settings) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const char* systemBundle = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemBundle);
    TrustCas(easy, systemBundle ? systemBundle : kFallbackSystemBundle, settings.extraCaFile);
}

// The lower-case text of one part of a parsed URL; empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
    std::string value(text);
    curl_free(text);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

struct Server {
    std::string scheme;
    std::string hostAndPort;  // empty when the URL cannot be parsed
};

Server ServerOf(const char* url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
    if (!parts || !url || curl_url_set(parts.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return {};
    const std::string host = UrlPart(parts.get(), CURLUPART_HOST);
    const std::string port = UrlPart(parts.get(), CURLUPART_PORT);
    if (host.empty() || port.empty()) return {};
    return {UrlPart(parts.get(), CURLUPART_SCHEME), host + ":" + port};
}

struct RedirectRule {
    CURL* easy = nullptr;
    std::string hostAndPort;  // of the first request
};

// Runs before each request of a redirect chain is sent: one to another host or port is refused.
int CheckRedirectTarget(void* user, char*, char*, int, int) {
    const auto* rule = static_cast<const RedirectRule*>(user);
    const char* url = nullptr;
    curl_easy_getinfo(rule->easy, CURLINFO_EFFECTIVE_URL, &url);
    const std::string target = ServerOf(url).hostAndPort;
    return !target.empty() && target == rule->hostAndPort ? CURL_PREREQFUNC_OK
                                                          : CURL_PREREQFUNC_ABORT;
}

// Redirects never lead from https to http; with `sameServerRedirectsOnly` they stay on the first
// request's host and port.
void SetRedirects(CURL* easy, const TransferRequest& request, RedirectRule& rule) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    const Server server = ServerOf(request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     server.scheme == "https" ? "https" : "http,https");
    if (!request.sameServerRedirectsOnly) return;
    rule = {easy, server.hostAndPort};
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, CheckRedirectTarget);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &rule);
}

// Bytes moved so far (received headers and body, sent body), and since when that count stands.
struct Activity {
    curl_off_t bytes = -1;
    std::chrono::steady_clock::time_point since;
};

// True when nothing has been received or sent for `stall`. The count starts once the connection
// is ready; connecting has a limit of its own.
bool Stalled(CURL* easy, Activity& activity, std::chrono::milliseconds stall) {
    curl_off_t ready = 0, sent = 0, received = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &ready);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    const curl_off_t bytes = ready == 0 ? -1 : sent + received + headers;
    const auto now = std::chrono::steady_clock::now();
    if (bytes != activity.bytes) {
        activity = {bytes, now};
        return false;
    }
    return bytes >= 0 && now - activity.since >= stall;
}

// Runs the exchange, waking at least every kStallCheck to see whether it has stalled.
CURLcode Perform(CURL* easy, std::chrono::milliseconds stall) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode result = CURLE_OK;
    Activity activity;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_SEND_ERROR;
            break;
        }
        if (running == 0) break;
        if (Stalled(easy, activity, stall)) {
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kStallCheck.count()), nullptr);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// User agent, server credentials, proxy and proxy credentials.
void SetIdentity(CURL* easy, const TransferRequest& request) {
    if (!request.userAgent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    }
    if (!request.serverUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.serverUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.serverPassword.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (request.proxy.empty()) return;
    curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!request.proxyUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
}

void SetReception(CURL* easy, Reception& reception) {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(reception.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reception);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &reception);
}

RequestFailure FailureOf(CURLcode result) {
    switch (result) {
        case CURLE_OK:
            return RequestFailure::kNone;
        case CURLE_COULDNT_CONNECT:
            return RequestFailure::kRefused;
        case CURLE_PEER_FAILED_VERIFICATION:
            return RequestFailure::kUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_PARTIAL_FILE:
            return RequestFailure::kBroken;
        case CURLE_OPERATION_TIMEDOUT:
            return RequestFailure::kTimeout;
        default:
            return RequestFailure::kOther;
    }
}

}  // namespace

TransferResult PerformTransfer(const TransferRequest& request, const CurlSettings& settings) {
    EnsureCurlGlobalInit();
    EasyHandle easy(curl_easy_init());
    if (!easy || !IsSafeText(request.url) || !IsSafeText(request.userAgent)) return {};
    CURL* const h = easy.get();

    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    RedirectRule redirectRule;
    SetRedirects(h, request, redirectRule);
    SetTrust(h, settings);
    const std::chrono::milliseconds connect =
        request.connectTimeout.value_or(settings.connectTimeout);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::clamp<long long>(connect.count(), 1, LONG_MAX)));
    SetMethodAndBody(h, request);
    HeaderList headers = HeaderLines(request);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    SetIdentity(h, request);
    if (request.sharedCookies) {
        curl_easy_setopt(h, CURLOPT_SHARE, SharedCookieStore());
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // switches the cookie engine on
    }

    Reception reception;
    reception.maxBodyBytes = settings.maxBodyBytes;
    SetReception(h, reception);
    const CURLcode result = Perform(h, request.stallTimeout.value_or(settings.stallTimeout));
    if (result != CURLE_OK) return {false, FailureOf(result), 0, {}, {}};
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return {true, RequestFailure::kNone, static_cast<int>(status), std::move(reception.headerLines),
            std::move(reception.body)};
}

}  // namespace vt::curl
