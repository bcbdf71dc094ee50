/*
 * Issues one portal call and turns the later Response signal into a single PortalAnswer. The
 * constructor picks a handle token, subscribes to the request path the portal will use for it, and
 * then calls the method asynchronously. The call's reply either reports an error or confirms the
 * path, and corrects it when it differs. OnResponse maps the response code, and Finish hands the
 * answer to done_ at most once.
 */
#include "platform/dbus/portal_request.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <atomic>

namespace vt {
namespace {

constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

QString NewHandleToken() {
    // A counter shared by the whole process makes the token differ for each request, so concurrent
    // requests listen on different paths.
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("veltrace%1").arg(++counter);
}

// The path the portal gives the request object: our unique bus name without its colon, dots
// as underscores, then the token. Listening there before the call cannot miss a quick answer.
QString ExpectedRequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    // For example, a base name ":1.42" becomes "1_42", giving .../request/1_42/veltrace7.
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPortalPath), sender, token);
}

// These errors show that the portal, its object, its interface or its method does not exist. Any
// other error maps to kFailed.
bool MeansNoPortal(QDBusError::ErrorType type) {
    switch (type) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

PortalRequest::PortalRequest(QDBusConnection bus, const QString& interface, const QString& method,
                             const QVariantList& arguments, QVariantMap options, Done done)
    : bus_(std::move(bus)), done_(std::move(done)) {
    if (!bus_.isConnected()) {
        // Reported after the constructor, like every other answer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Finish({PortalAnswer::Outcome::kUnavailable, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    const QString token = NewHandleToken();
    options.insert(QStringLiteral("handle_token"), token);
    Listen(ExpectedRequestPath(bus_, token));

    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath), interface, method);
    // The options go last, after the caller's arguments, because portal methods take an a{sv} as
    // their final argument.
    call.setArguments(QVariantList(arguments) << options);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (reply.isError()) {
                Finish({MeansNoPortal(reply.error().type()) ? PortalAnswer::Outcome::kUnavailable
                                                            : PortalAnswer::Outcome::kFailed,
                        {}});
                return;
            }
            // Portals before version 0.9 chose the path themselves.
            if (reply.value().path() != requestPath_) Listen(reply.value().path());
        });
}

PortalRequest::~PortalRequest() {
    StopListening();
}

void PortalRequest::StopListening() {
    if (requestPath_.isEmpty()) return;
    bus_.disconnect(QLatin1String(kPortalService), requestPath_, QLatin1String(kRequestInterface),
                    QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
    requestPath_.clear();
}

void PortalRequest::Listen(const QString& requestPath) {
    StopListening();
    requestPath_ = requestPath;
    bus_.connect(QLatin1String(kPortalService), requestPath_, QLatin1String(kRequestInterface),
                 QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
}

void PortalRequest::OnResponse(uint code, const QVariantMap& results) {
    // Code 0 maps to granted and 1 to cancelled; every other code counts as a failure.
    switch (code) {
        case 0:
            Finish({PortalAnswer::Outcome::kGranted, results});
            return;
        case 1:
            Finish({PortalAnswer::Outcome::kCancelled, results});
            return;
        default:
            Finish({PortalAnswer::Outcome::kFailed, results});
    }
}

void PortalRequest::Finish(const PortalAnswer& answer) {
    // done_ is moved out and cleared before the call. A second Response or a late error reply then
    // finds it empty, so the answer is delivered only once.
    if (!done_) return;
    Done done = std::move(done_);
    done_ = nullptr;
    done(answer);
}

}  // namespace vt
