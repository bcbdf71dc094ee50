/*
 * Sends Notify calls to the freedesktop notification service and listens for its ActionInvoked
 * signal, so that a click on the latest notice raises clicked(). Show passes shownId_ as the
 * replaces-id, so each notice takes the place of the one before it. That id comes back
 * asynchronously and is stored only when the reply is valid. OnActionInvoked compares the signal's
 * id with the stored id, so a click can raise clicked() only after the server's reply has been
 * recorded.
 */
#include "platform/dbus/desktop_notification.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace vt {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The action that a click on the notice itself invokes.
constexpr char kDefaultAction[] = "default";

}  // namespace

DesktopNotification::DesktopNotification(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // Without a connection no signal is subscribed, and Show returns early too, so the object
    // stays silent.
    if (!bus_.isConnected()) return;
    bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                 QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
}

void DesktopNotification::Show(const QString& summary, const QString& body) {
    if (!bus_.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    const QStringList actions{QString::fromLatin1(kDefaultAction), QStringLiteral("显示窗口")};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.veltrace.Veltrace")}};
    // The arguments follow the Notify signature: app name, replaces-id (0 at first, which asks for
    // a new notice), icon, summary, body, actions as id/label pairs, hints, and an expiry of -1,
    // which leaves the time to the server.
    call << QStringLiteral("Veltrace") << shownId_ << QStringLiteral("veltrace") << summary << body
         << actions << hints << -1;
    // No server: the call fails in the background and the next notice tries again.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isValid()) shownId_ = reply.value();
                finished->deleteLater();
            });
}

void DesktopNotification::OnActionInvoked(uint id, const QString& action) {
    // Id 0 is the value held before any reply, so it never matches. Clicks on other notices or on
    // other actions are ignored.
    if (id != 0 && id == shownId_ && action == QLatin1String(kDefaultAction)) emit clicked();
}

}  // namespace vt
