/*
 * Plays a notification server on a connection of its own to the session bus. The constructor
 * exports the object's scriptable slots at the standard path and takes the well-known name. Notify
 * appends each call to a list and answers an id, and Click sends ActionInvoked from that path. The
 * destructor gives back the name and path and closes the named connection, so a later instance can
 * connect again under the same name.
 */
#include "stand_in_notifications.h"

#include <QDBusMessage>

namespace vt::test {
namespace {

constexpr char kConnectionName[] = "stand-in notifications";
constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

}  // namespace

StandInNotifications::StandInNotifications()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QString::fromLatin1(kConnectionName))) {
    bus_.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots);
    bus_.registerService(QString::fromLatin1(kName));
}

StandInNotifications::~StandInNotifications() {
    bus_.unregisterService(QString::fromLatin1(kName));
    bus_.unregisterObject(QString::fromLatin1(kPath));
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
}

// Icon, hints and timeout are taken but not recorded.
uint StandInNotifications::Notify(const QString& appName, uint replacesId, const QString&,
                                  const QString& summary, const QString& body,
                                  const QStringList& actions, const QVariantMap&, int) {
    notices_.push_back({appName, replacesId, summary, body, actions});
    // A replacing notice keeps the id it replaces; a fresh one gets the list's size after the
    // push. For example, a first call with replacesId 0 answers 1, and a later call with
    // replacesId 1 answers 1 again.
    return replacesId != 0 ? replacesId : static_cast<uint>(notices_.size());
}

void StandInNotifications::Click(uint id, const QString& action) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kPath), QString::fromLatin1(kName), QStringLiteral("ActionInvoked"));
    signal << id << action;
    bus_.send(signal);
}

}  // namespace vt::test
