#include "service/http/connection.h"

#include <algorithm>
#include <string>

#include "service/http/chunked_body.h"
#include "service/http/tls_stream.h"
#include "service/service_log.h"

namespace vt::ocrd {
namespace {

using std::chrono::milliseconds;

constexpr const char* kJson = "application/json;charset=utf-8";
constexpr std::size_t kReadSize = 16 * 1024;  // one TLS record
constexpr std::size_t kMaxLoggedPath = 200;
// A body over its route's limit by at most this much is read and thrown away, so that the
// connection can go on; a larger one is answered at once and the connection closed.
constexpr std::uint64_t kMaxDiscardedBody = 16 * 1024 * 1024;
// A body must come at least this fast, after the first silence allowed.
constexpr std::uint64_t kMinBodyBytesPerSecond = 1024 * 1024;

std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        default:
            return "Unknown";
    }
}

// A method or path as it may appear in the log: control characters replaced, length bounded,
// "-" when the request line could not be read. The query, which carries tokens and secrets, is
// never logged.
std::string Loggable(std::string_view text) {
    if (text.empty()) return "-";
    std::string out(text.substr(0, kMaxLoggedPath));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out;
}

// Time allowed for `bytes` to go through at the lowest rate, after `silence`.
Clock::duration TransferTime(std::uint64_t bytes, milliseconds silence) {
    return silence + std::chrono::seconds(bytes / kMinBodyBytesPerSecond);
}

struct ReceivedBody {
    std::string text;
    BodyState state = BodyState::Complete;
    bool inStep = true;  // read to its end: the next request starts with the next byte
    Budget::Share share;
};

struct Reply {
    int status = 0;
    std::string body;
    bool sendBody = true;
    bool keepAlive = false;
};

class Connection {
  public:
    Connection(const ConnectionServices& services, int fd)
        : services_(services), stream_(services.tls, fd, services.stopFd) {}

    void Serve();

  private:
    enum class Outcome { KeepOpen, Close, CloseAndDrain };

    Outcome ServeRequest(Clock::time_point headDeadline);
    // Reads until `pending_` holds a whole head; gives its length, 0 when the connection ended
    // or timed out, or kMaxHeadBytes + 1 when the head is too long.
    std::size_t ReadHead(Clock::time_point deadline);
    Outcome Refuse(int status);
    ReceivedBody ReadBody(const RequestHead& head, const Route& route);
    bool ReadLength(std::uint64_t length, std::string* out, Clock::time_point deadline);
    void ReadChunked(ReceivedBody& body, std::size_t limit, Clock::time_point deadline);
    // Reads more into `pending_`; false when the connection ended or stalled.
    bool ReadMore(Clock::time_point deadline, TlsStream::Stop stop);
    bool SendContinue(const RequestHead& head);
    HttpAnswer Answer(const Route& route, const HttpRequest& request);
    bool Send(const Reply& reply);
    void Log(std::string_view method, std::string_view path, int status, Clock::time_point start);

    const ConnectionServices& services_;
    TlsStream stream_;
    std::string pending_;  // bytes read but not used yet
    unsigned served_ = 0;
};

void Connection::Serve() {
    const auto& limits = services_.limits;
    Clock::time_point deadline = Clock::now() + limits.ioTimeout;
    if (!stream_.Accept(deadline)) return;
    Outcome outcome = Outcome::KeepOpen;
    while (outcome == Outcome::KeepOpen) {
        outcome = ServeRequest(deadline);
        deadline = Clock::now() + limits.keepAlive;
    }
    stream_.Close(outcome == Outcome::CloseAndDrain);
}

std::size_t Connection::ReadHead(Clock::time_point deadline) {
    for (;;) {
        std::size_t length = HeadLength(pending_);
        if (length > kMaxHeadBytes || (length == 0 && pending_.size() > kMaxHeadBytes)) {
            return kMaxHeadBytes + 1;
        }
        if (length > 0) return length;
        if (!ReadMore(deadline, TlsStream::Stop::Allowed)) return 0;
    }
}

Connection::Outcome Connection::ServeRequest(Clock::time_point headDeadline) {
    std::size_t headLength = ReadHead(headDeadline);
    if (headLength == 0) return Outcome::Close;
    if (headLength > kMaxHeadBytes) return Refuse(431);
    auto parsed = ParseRequestHead(std::string_view(pending_).substr(0, headLength));
    pending_.erase(0, headLength);
    if (const int* status = std::get_if<int>(&parsed)) return Refuse(*status);
    const RequestHead& head = std::get<RequestHead>(parsed);

    const Clock::time_point start = Clock::now();
    const Route& route = services_.routes.Find(head.method, head.Path());
    ReceivedBody body = ReadBody(head, route);
    HttpAnswer answer = Answer(route, {head, body.text, body.state});
    const bool inStep = body.inStep;
    body = {};  // gives the body's memory and share back before the answer goes out
    ++served_;
    Reply reply{
        answer.status, std::move(answer.body), head.method != "HEAD",
        head.keepAlive && inStep && served_ < services_.limits.maxRequests && !services_.stopping};
    bool sent = Send(reply);
    Log(head.method, head.Path(), reply.status, start);
    if (!sent) return Outcome::Close;
    if (reply.keepAlive) return Outcome::KeepOpen;
    return inStep ? Outcome::Close : Outcome::CloseAndDrain;
}

Connection::Outcome Connection::Refuse(int status) {
    Send({status, "", false, false});
    Log("", "", status, Clock::now());
    return Outcome::CloseAndDrain;
}

bool Connection::ReadMore(Clock::time_point deadline, TlsStream::Stop stop) {
    char buffer[kReadSize];
    auto result = stream_.Read(buffer, sizeof buffer, deadline, stop);
    pending_.append(buffer, result.size);
    return result.size > 0;
}

bool Connection::SendContinue(const RequestHead& head) {
    if (!head.expectsContinue) return true;
    return stream_.Write("HTTP/1.1 100 Continue\r\n\r\n",
                         Clock::now() + services_.limits.ioTimeout);
}

ReceivedBody Connection::ReadBody(const RequestHead& head, const Route& route) {
    ReceivedBody body;
    if (!head.chunked && head.contentLength == 0) return body;
    const milliseconds silence = services_.limits.ioTimeout;
    if (!head.chunked && head.contentLength > route.maxBody) {
        body.state = BodyState::TooLarge;
        body.inStep = head.contentLength - route.maxBody <= kMaxDiscardedBody &&
                      SendContinue(head) &&
                      ReadLength(head.contentLength, nullptr,
                                 Clock::now() + TransferTime(head.contentLength, silence));
        return body;
    }
    // A chunked body may be as long as the route allows.
    const std::uint64_t expected = head.chunked ? route.maxBody : head.contentLength;
    body.share = services_.bodies.Take(expected);
    if (!SendContinue(head)) {
        body.state = BodyState::Incomplete;
        body.inStep = false;
        return body;
    }
    const Clock::time_point deadline =
        Clock::now() + TransferTime(expected + (head.chunked ? kMaxDiscardedBody : 0), silence);
    if (head.chunked) {
        ReadChunked(body, route.maxBody, deadline);
        return body;
    }
    body.text.reserve(head.contentLength);
    if (!ReadLength(head.contentLength, &body.text, deadline)) {
        body.state = BodyState::Incomplete;
        body.inStep = false;
        std::string().swap(body.text);
    }
    return body;
}

// Reads `length` bytes into `out`, or throws them away when it is null; false when the connection
// ends or stalls first.
bool Connection::ReadLength(std::uint64_t length, std::string* out, Clock::time_point deadline) {
    const milliseconds silence = services_.limits.ioTimeout;
    while (length > 0) {
        if (pending_.empty() &&
            !ReadMore(std::min(deadline, Clock::now() + silence), TlsStream::Stop::No)) {
            return false;
        }
        std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, pending_.size()));
        if (out != nullptr) out->append(pending_, 0, take);
        pending_.erase(0, take);
        length -= take;
    }
    return true;
}

void Connection::ReadChunked(ReceivedBody& body, std::size_t limit, Clock::time_point deadline) {
    const milliseconds silence = services_.limits.ioTimeout;
    ChunkedDecoder decoder;
    for (;;) {
        std::string* out = body.state == BodyState::TooLarge ? nullptr : &body.text;
        pending_.erase(0, decoder.Feed(pending_, out));
        if (decoder.decoded() > limit && body.state != BodyState::TooLarge) {
            body.state = BodyState::TooLarge;
            std::string().swap(body.text);
        }
        if (decoder.state() == ChunkedDecoder::State::Done) return;
        if (decoder.state() == ChunkedDecoder::State::Bad ||
            decoder.decoded() > limit + kMaxDiscardedBody ||
            !ReadMore(std::min(deadline, Clock::now() + silence), TlsStream::Stop::No)) {
            if (body.state != BodyState::TooLarge) body.state = BodyState::Incomplete;
            body.inStep = false;
            std::string().swap(body.text);
            return;
        }
    }
}

HttpAnswer Connection::Answer(const Route& route, const HttpRequest& request) {
    HttpAnswer answer;
    auto run = [&] {
        try {
            answer = route.answer(request);
        } catch (...) {
            answer = {500, OcrErrorAnswer(OcrError::Internal)};
        }
    };
    route.onWorker ? services_.workers.Run(run) : run();
    return answer;
}

// The status line and headers as the program has always received them, then the body.
bool Connection::Send(const Reply& reply) {
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " ";
    text.append(ReasonPhrase(reply.status));
    text.append("\r\n");
    if (!reply.keepAlive) text.append("Connection: close\r\n");
    text.append("Content-Length: " + std::to_string(reply.body.size()) + "\r\n");
    if (!reply.body.empty()) text.append(std::string("Content-Type: ") + kJson + "\r\n");
    if (reply.keepAlive) {
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(services_.limits.keepAlive);
        text.append("Keep-Alive: timeout=" + std::to_string(seconds.count()) +
                    ", max=" + std::to_string(services_.limits.maxRequests) + "\r\n");
    }
    text.append("\r\n");
    if (reply.sendBody) text.append(reply.body);
    return stream_.Write(text,
                         Clock::now() + TransferTime(text.size(), services_.limits.ioTimeout));
}

void Connection::Log(std::string_view method, std::string_view path, int status,
                     Clock::time_point start) {
    if (!services_.logRequests) return;
    auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    WriteLog(Loggable(method) + " " + Loggable(path) + " " + std::to_string(status) + " " +
             std::to_string(elapsed) + " ms");
}

}  // namespace

void ServeConnection(const ConnectionServices& services, int fd) {
    Connection(services, fd).Serve();
}

}  // namespace vt::ocrd
