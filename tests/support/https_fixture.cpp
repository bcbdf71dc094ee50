/*
 * Runs a local httplib server for tests on a thread of its own, using TLS when given certificates
 * and plain HTTP otherwise. Each request is recorded and answered from the canned reply stored for
 * its path: whole, after a delay, never, in slow chunks, or as an oversize stream. mutex_ guards
 * the replies, the recorded requests and stopping_. The waits in late, hanging and slow replies
 * watch stopping_ through stopped_, so the destructor can release them before stopping the server
 * and joining its thread.
 */
#include "support/https_fixture.h"

#include <httplib.h>
#include <strings.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vt::test {

std::vector<std::string> ReceivedRequest::Values(const std::string& name) const {
    std::vector<std::string> values;
    // Names match without regard to case, and repeated headers all come back in the order
    // received.
    for (const auto& [field, value] : headers) {
        if (strcasecmp(field.c_str(), name.c_str()) == 0) values.push_back(value);
    }
    return values;
}

std::string ReceivedRequest::Value(const std::string& name) const {
    std::vector<std::string> values = Values(name);
    // An absent header and an empty one both give an empty string.
    return values.empty() ? std::string() : values.front();
}

class HttpsFixture::Server {
  public:
    // With no certificates, plain HTTP.
    explicit Server(const TestCertificates* certificates)
        : http_(certificates ? std::make_unique<httplib::SSLServer>(
                                   certificates->ServerCertificateFile().c_str(),
                                   certificates->ServerKeyFile().c_str())
                             : std::make_unique<httplib::Server>()) {
        if (!http_->is_valid()) throw std::runtime_error("HTTPS fixture: bad certificate");
        // Small replies go out at once, as from the real service, not after Nagle's delay.
        http_->set_tcp_nodelay(true);
        http_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response, request.body);
        });
        // Bodies are read here: httplib's own reading refuses form bodies beyond 8 KiB.
        http_->Post(".*", [this](const httplib::Request& request, httplib::Response& response,
                                 const httplib::ContentReader& reader) {
            std::string body;
            reader([&body](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
            Handle(request, response, body);
        });
        // Binds to loopback only, on whichever free port the system picks.
        port_ = http_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("HTTPS fixture: cannot bind");
        // The constructor then waits for the listener to run, so requests sent right after
        // construction find it accepting.
        thread_ = std::thread([this] { http_->listen_after_bind(); });
        while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~Server() {
        {
            // stopping_ is set under the lock before the notification, so a handler that checks it
            // just before waiting cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        // Handlers have already been woken, so stop() need not wait an hour for a hanging reply.
        http_->stop();
        thread_.join();
    }

    int Port() const { return port_; }

    void Reply(const std::string& path, CannedReply reply) {
        std::lock_guard lock(mutex_);
        // A later reply for the same path replaces the earlier one.
        replies_[path] = std::move(reply);
    }

    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller can read it while handlers keep appending.
        return requests_;
    }

  private:
    void Handle(const httplib::Request& request, httplib::Response& response,
                const std::string& body) {
        CannedReply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(Record(request, body));
            // The lookup uses the path alone, so a query string does not change which reply is
            // chosen.
            auto it = replies_.find(request.path);
            if (it == replies_.end()) {
                reply.status = 404;
                reply.body = "no canned reply";
            } else {
                reply = it->second;
            }
        }
        // The lock is already released here, since WaitUntilStopping takes the same mutex and the
        // waits must not hold up other requests.
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        switch (reply.mode) {
            case CannedReply::Mode::kWhole:
                response.set_content(reply.body, ContentType(reply));
                break;
            case CannedReply::Mode::kLate:
                // If the fixture stops first, only the status and headers are sent.
                if (WaitUntilStopping(reply.chunkDelay)) break;
                response.set_content(reply.body, ContentType(reply));
                break;
            case CannedReply::Mode::kHang:
                // Returns only when the fixture stops or after an hour, with no body set.
                WaitUntilStopping(std::chrono::hours(1));
                break;
            case CannedReply::Mode::kSlowStream:
                StreamSlowly(reply, response);
                break;
            case CannedReply::Mode::kOversize:
                StreamOversize(reply, response);
                break;
        }
    }

    static ReceivedRequest Record(const httplib::Request& request, const std::string& body) {
        // Keeps the full target, query included, and the body as read.
        ReceivedRequest received{request.method, request.target, {}, body};
        for (const auto& [name, value] : request.headers) {
            // httplib adds these itself; they did not come over the wire.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT") {
                continue;
            }
            received.headers.emplace_back(name, value);
        }
        return received;
    }

    static std::string ContentType(const CannedReply& reply) {
        for (const auto& [name, value] : reply.headers) {
            if (strcasecmp(name.c_str(), "Content-Type") == 0) return value;
        }
        // Falls back to text/plain when the reply names no Content-Type.
        return "text/plain";
    }

    // True when the server began to stop within `duration`.
    bool WaitUntilStopping(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        // The predicate returns at once when stopping_ is already set, and it also ignores
        // spurious wake-ups.
        return stopped_.wait_for(lock, duration, [this] { return stopping_; });
    }

    void StreamSlowly(const CannedReply& reply, httplib::Response& response) {
        const int chunks = std::max(reply.chunks, 1);
        // The piece size is rounded up: 10 bytes in 3 chunks gives pieces of 4, 4 and 2; zero or
        // negative chunks means one piece.
        const size_t size = (reply.body.size() + chunks - 1) / chunks;
        response.set_chunked_content_provider(
            ContentType(reply),
            [this, reply, size, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                // The first piece goes out at once. Each later piece, and the final done, waits
                // chunkDelay, and stopping during a wait ends the stream.
                if (sent > 0 && WaitUntilStopping(reply.chunkDelay)) return false;
                if (sent >= reply.body.size()) {
                    sink.done();
                    return true;
                }
                const std::string piece = reply.body.substr(sent, size);
                sent += piece.size();
                return sink.write(piece.data(), piece.size());
            });
    }

    void StreamOversize(const CannedReply& reply, httplib::Response& response) {
        response.set_chunked_content_provider(
            ContentType(reply), [total = reply.oversizeBytes, sent = size_t{0}](
                                    size_t, httplib::DataSink& sink) mutable {
                if (sent >= total) {
                    sink.done();
                    return true;
                }
                // Sends 64 KiB pieces of 'x', the last one shorter, until oversizeBytes have been
                // sent.
                const std::string piece(std::min<size_t>(64 * 1024, total - sent), 'x');
                sent += piece.size();
                return sink.write(piece.data(), piece.size());
            });
    }

    // Holds either a plain or a TLS server behind the base type.
    const std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, CannedReply> replies_;
    std::vector<ReceivedRequest> requests_;
};

HttpsFixture::HttpsFixture(const TestCertificates& certificates)
    : server_(std::make_unique<Server>(&certificates)) {}

// plain_ chooses the scheme used in Url.
HttpsFixture::HttpsFixture(PlainHttp) : server_(std::make_unique<Server>(nullptr)), plain_(true) {}

HttpsFixture::~HttpsFixture() = default;

int HttpsFixture::Port() const {
    return server_->Port();
}

std::string HttpsFixture::Url(const std::string& target) const {
    return (plain_ ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(Port()) + target;
}

void HttpsFixture::Reply(const std::string& path, CannedReply reply) {
    server_->Reply(path, std::move(reply));
}

std::vector<ReceivedRequest> HttpsFixture::Requests() const {
    return server_->Requests();
}

}  // namespace vt::test
