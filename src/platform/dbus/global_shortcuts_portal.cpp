/*
 * Binds one global shortcut through the desktop portal in three asynchronous steps. CheckOffered
 * reads the interface's version, CreateSession opens a portal session, and BindShortcut registers
 * the shortcut in it; each step starts from the answer to the one before. request_ holds the
 * pending PortalRequest, and assigning the next request destroys the finished one. Progress
 * reaches the owner through SetState and onState_. Once the session path is stored, Activated and
 * ShortcutsChanged signals are matched against it and id_ to drive presses and key changes, and
 * the destructor drops both subscriptions and closes the session.
 */
#include "platform/dbus/global_shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "platform/dbus/portal_request.h"

namespace vt {
namespace {

constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";

// One shortcut as the portal passes it: its id and its properties, D-Bus type (sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// Writes the (sa{sv}) structure. It is registered with D-Bus in the constructor so that a
// Shortcuts list can travel in BindShortcuts' arguments.
QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

// Reads the same structure back; TriggerOf uses it when decoding the portal's a(sa{sv}) lists.
const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

using Shortcuts = QList<Shortcut>;

// Returns the session path from a CreateSession result, whether it arrives as an object path or as
// a plain string. It is empty when the key is absent.
QString SessionPathOf(const QVariantMap& results) {
    // Given as a string by the portal, though it is an object path.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.canConvert<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

// The key the desktop reports for shortcut `id` in a list of shortcuts (D-Bus a(sa{sv})); empty
// when the list does not hold it or gives it no key.
QString TriggerOf(const QVariant& shortcuts, const QString& id) {
    // The list arrives still marshalled as a QDBusArgument; a value of any other type yields no
    // key.
    if (!shortcuts.canConvert<QDBusArgument>()) return {};
    Shortcuts bound;
    shortcuts.value<QDBusArgument>() >> bound;
    for (const Shortcut& shortcut : bound) {
        if (shortcut.id == id) {
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    return {};
}

}  // namespace
}  // namespace vt

Q_DECLARE_METATYPE(vt::Shortcut)

namespace vt {

GlobalShortcutsPortal::GlobalShortcutsPortal(const QString& id, const QString& description,
                                             const QString& preferredKey,
                                             std::function<void(State)> onState,
                                             std::function<void()> onPress)
    : id_(id),
      description_(description),
      preferredKey_(preferredKey),
      onState_(std::move(onState)),
      onPress_(std::move(onPress)) {
    // Both types must be registered before any marshalling, so this happens before CheckOffered
    // starts the chain.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
    CheckOffered();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() {
    // An empty path means no session was ever bound, so nothing was subscribed and there is
    // nothing to close.
    if (sessionPath_.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                   QLatin1String(kInterface), QStringLiteral("Activated"), this,
                   SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.disconnect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                   QLatin1String(kInterface), QStringLiteral("ShortcutsChanged"), this,
                   SLOT(OnShortcutsChanged(QDBusMessage)));
    // Closing the session releases the shortcut at once.
    bus.asyncCall(QDBusMessage::createMethodCall(QLatin1String(kPortalService), sessionPath_,
                                                 QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
}

// The interface's version property tells whether the portal offers it at all; the answer comes
// without blocking start-up.
void GlobalShortcutsPortal::CheckOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // This is queued so that onState_ runs after the constructor has returned, like every
        // later report, rather than while it is still running.
        QMetaObject::invokeMethod(
            this, [this] { SetState(State::kUnavailable); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QLatin1String(kInterface) << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // An error reply, such as one from a portal without this interface, or a version
                // below 1, means the shortcut is unavailable.
                if (reply.isError() || reply.value().variant().toUInt() < 1) {
                    SetState(State::kUnavailable);
                    return;
                }
                CreateSession();
            });
}

void GlobalShortcutsPortal::CreateSession() {
    const QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("veltrace")}};
    request_ = std::make_unique<PortalRequest>(
        QDBusConnection::sessionBus(), QLatin1String(kInterface), QStringLiteral("CreateSession"),
        QVariantList{}, options, [this](const PortalAnswer& answer) {
            const QString session = SessionPathOf(answer.results);
            // A granted answer without a session path counts as refused. Only a missing portal
            // gives kUnavailable; cancelled and failed answers give kRefused.
            if (answer.outcome != PortalAnswer::Outcome::kGranted || session.isEmpty()) {
                SetState(answer.outcome == PortalAnswer::Outcome::kUnavailable ? State::kUnavailable
                                                                               : State::kRefused);
                return;
            }
            BindShortcut(session);
        });
}

void GlobalShortcutsPortal::BindShortcut(const QString& sessionPath) {
    // The path is stored before subscribing, but state_ stays kBinding until the bind answer
    // arrives, so OnActivated and OnShortcutsChanged ignore signals until then.
    sessionPath_ = sessionPath;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                QLatin1String(kInterface), QStringLiteral("Activated"), this,
                SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                QLatin1String(kInterface), QStringLiteral("ShortcutsChanged"), this,
                SLOT(OnShortcutsChanged(QDBusMessage)));
    const Shortcuts shortcuts{{id_,
                               {{QStringLiteral("description"), description_},
                                {QStringLiteral("preferred_trigger"), preferredKey_}}}};
    // BindShortcuts takes the session path, the shortcut list and a parent window identifier, left
    // empty here. PortalRequest appends the options afterwards.
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(sessionPath)),
                                 QVariant::fromValue(shortcuts), QString()};
    request_ = std::make_unique<PortalRequest>(
        bus, QLatin1String(kInterface), QStringLiteral("BindShortcuts"), arguments, QVariantMap{},
        [this](const PortalAnswer& answer) {
            if (answer.outcome != PortalAnswer::Outcome::kGranted) {
                SetState(State::kRefused);
                return;
            }
            // A desktop may accept the shortcut without binding a key to it (KDE Plasma does when
            // it cannot show its settings): then F4 does nothing yet.
            SetTrigger(TriggerOf(answer.results.value(QStringLiteral("shortcuts")), id_));
        });
}

void GlobalShortcutsPortal::OnActivated(const QDBusObjectPath& session, const QString& shortcut,
                                        qulonglong, const QVariantMap&) {
    // Presses that arrive before the bind succeeded, or after a refusal, are dropped.
    if (state_ != State::kBound && state_ != State::kUnbound) return;
    if (session.path() != sessionPath_ || shortcut != id_) return;
    // A press shows that the user bound a key in the desktop's settings.
    if (state_ == State::kUnbound) SetState(State::kBound);
    onPress_();
}

// The user changed the shortcut's key in the desktop's settings.
void GlobalShortcutsPortal::OnShortcutsChanged(const QDBusMessage& changed) {
    if (state_ != State::kBound && state_ != State::kUnbound) return;
    const QVariantList arguments = changed.arguments();
    // ShortcutsChanged carries the session path and the new shortcut list. A message with fewer
    // arguments, or one for another session, is ignored.
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != sessionPath_) {
        return;
    }
    SetTrigger(TriggerOf(arguments[1], id_));
}

void GlobalShortcutsPortal::SetTrigger(const QString& trigger) {
    trigger_ = trigger;
    // For example, trigger "F4" gives kBound and an empty trigger gives kUnbound. The trigger is
    // stored either way, but the state is reported only when it changes.
    const State state = trigger.isEmpty() ? State::kUnbound : State::kBound;
    if (state != state_) SetState(state);
}

void GlobalShortcutsPortal::SetState(State state) {
    state_ = state;
    // onState_ may be empty; state_ is updated regardless.
    if (onState_) onState_(state);
}

}  // namespace vt
