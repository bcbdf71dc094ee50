/*
 * Plays the desktop portal as a virtual object on its own bus connection. handleMessage records
 * every call as interface plus member, then answers Properties.Get, CreateSession, BindShortcuts
 * and Screenshot from the Script, and any other member with UnknownMethod. Request-style methods
 * go through Respond, which replies with a request path built from the caller and its handle_token
 * and then sends that path's Response signal. CreateSession keeps the session path and
 * BindShortcuts keeps the asked shortcuts, which Activate, ChangeTrigger and the tests use
 * afterwards.
 */
#include "stand_in_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUrl>

namespace vt::test {
namespace {

constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kConnectionName[] = "stand-in portal";

// The options argument is the last one of every portal method.
QVariantMap OptionsOf(const QDBusMessage& call) {
    // With no arguments the index is -1, value() gives an invalid QVariant, and the result is an
    // empty map.
    const QVariant last = call.arguments().value(call.arguments().size() - 1);
    // Options that came over the bus arrive as a QDBusArgument and must be demarshalled; a map
    // built locally converts directly.
    if (last.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(last);
    return last.toMap();
}

// One shortcut as the portal reports it, D-Bus type (sa{sv}).
struct ReportedShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const ReportedShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ReportedShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

// The shortcuts list with `shortcut` holding `trigger`; empty without a trigger.
QVariant ShortcutsWith(const QString& shortcut, const QString& trigger) {
    QList<ReportedShortcut> list;
    // An empty trigger gives an empty list, like a desktop that granted the shortcut without a
    // key.
    if (!trigger.isEmpty()) {
        list.push_back({shortcut,
                        {{QStringLiteral("description"), QStringLiteral("test")},
                         {QStringLiteral("trigger_description"), trigger}}});
    }
    return QVariant::fromValue(list);
}

QString RequestPath(const QDBusMessage& call) {
    QString sender = call.service();
    // Drops the leading ':' of the unique name and turns dots into underscores, so ":1.42" with
    // token "t" gives ".../request/1_42/t".
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3")
        .arg(QLatin1String(kPath), sender,
             OptionsOf(call).value(QStringLiteral("handle_token")).toString());
}

}  // namespace
}  // namespace vt::test

// The metatype declaration has to be made outside any namespace.
Q_DECLARE_METATYPE(vt::test::ReportedShortcut)

namespace vt::test {

StandInPortal::StandInPortal(Script script)
    : script_(std::move(script)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QLatin1String(kConnectionName))) {
    // Both types are registered before any reply or signal marshals the shortcuts list.
    qDBusRegisterMetaType<ReportedShortcut>();
    qDBusRegisterMetaType<QList<ReportedShortcut>>();
    bus_.registerVirtualObject(QLatin1String(kPath), this);
    bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

StandInPortal::~StandInPortal() {
    bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus_.unregisterObject(QLatin1String(kPath));
    QDBusConnection::disconnectFromBus(QLatin1String(kConnectionName));
}

bool StandInPortal::handleMessage(const QDBusMessage& call, const QDBusConnection&) {
    const QString member = call.member();
    calls_ << call.interface() + QLatin1Char('.') + member;
    // Only the first argument, the interface name, is checked. Version 1 is answered when
    // GlobalShortcuts is asked for and the script offers it; otherwise an InvalidArgs error is
    // sent.
    if (member == QLatin1String("Get")) {
        const bool offered = call.arguments().value(0).toString() ==
                                 QLatin1String("org.freedesktop.portal.GlobalShortcuts") &&
                             script_.globalShortcuts;
        bus_.send(offered ? call.createReply(QVariant::fromValue(QDBusVariant(1u)))
                          : call.createErrorReply(QDBusError::InvalidArgs, "No such interface"));
        return true;
    }
    if (member == QLatin1String("CreateSession")) {
        // A fixed path, so tests can compare Activated's session against SessionPath().
        sessionPath_ = QStringLiteral("%1/session/test/veltrace").arg(QLatin1String(kPath));
        Respond(call, script_.createSessionCode,
                {{QStringLiteral("session_handle"), sessionPath_}});
        return true;
    }
    if (member == QLatin1String("BindShortcuts")) {
        // Argument 1 is the array of (id, properties) read by hand; a repeated id overwrites the
        // earlier one.
        const auto shortcuts = call.arguments().value(1).value<QDBusArgument>();
        shortcuts.beginArray();
        while (!shortcuts.atEnd()) {
            QString id;
            QVariantMap properties;
            shortcuts.beginStructure();
            shortcuts >> id >> properties;
            shortcuts.endStructure();
            bound_.insert(id, properties);
        }
        shortcuts.endArray();
        // The reply names the first id in key order. With only "capture" bound, it reports
        // "capture" holding the script's boundTrigger.
        Respond(call, script_.bindCode,
                {{QStringLiteral("shortcuts"),
                  ShortcutsWith(bound_.firstKey(), script_.boundTrigger)}});
        return true;
    }
    if (member == QLatin1String("Screenshot")) {
        // The uri is sent even when the code is nonzero.
        Respond(call, script_.screenshotCode,
                {{QStringLiteral("uri"), QUrl::fromLocalFile(script_.screenshotFile).toString()}});
        return true;
    }
    // Every branch returns true, because each has already sent its own reply.
    bus_.send(call.createErrorReply(QDBusError::UnknownMethod, member));
    return true;
}

// A portal answers the call with the request's path, then the request's Response signal.
void StandInPortal::Respond(const QDBusMessage& call, uint code, const QVariantMap& results) {
    // The method reply comes before the Response signal, and both go out on the same connection.
    const QString path = RequestPath(call);
    bus_.send(call.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    QDBusMessage response = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    bus_.send(response);
}

void StandInPortal::Activate(const QString& sessionPath, const QString& shortcut) {
    QDBusMessage activated = QDBusMessage::createSignal(
        QLatin1String(kPath), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
        QStringLiteral("Activated"));
    // Arguments of the Activated signal: the session handle, the shortcut id, a timestamp of 1,
    // and empty options.
    activated << QVariant::fromValue(QDBusObjectPath(sessionPath)) << shortcut << qulonglong(1)
              << QVariantMap();
    bus_.send(activated);
}

void StandInPortal::ChangeTrigger(const QString& shortcut, const QString& trigger) {
    QDBusMessage changed = QDBusMessage::createSignal(
        QLatin1String(kPath), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
        QStringLiteral("ShortcutsChanged"));
    // Uses the path stored by CreateSession; before any session, that path is empty.
    changed << QVariant::fromValue(QDBusObjectPath(sessionPath_))
            << ShortcutsWith(shortcut, trigger);
    bus_.send(changed);
}

}  // namespace vt::test
