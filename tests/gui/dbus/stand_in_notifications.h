#pragma once
// A stand-in notification server on the test's private bus: it records every Notify call with
// its arguments and can report a click on a notice, as a desktop's server would.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vt::test {

class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Notice {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
    };

    // Takes the server's name on a connection of its own.
    StandInNotifications();
    ~StandInNotifications() override;

    QList<Notice> Notices() const { return notices_; }
    // Emits ActionInvoked for the notice `id`.
    void Click(uint id, const QString& action = QStringLiteral("default"));

  public slots:
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints, int timeout);

  private:
    QDBusConnection bus_;
    QList<Notice> notices_;
};

}  // namespace vt::test
