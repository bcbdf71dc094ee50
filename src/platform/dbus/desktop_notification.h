#pragma once
// Desktop notifications over org.freedesktop.Notifications on the session bus. Calls never
// wait: without a bus or a notification server nothing is shown and nothing else happens.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vt {

class DesktopNotification : public QObject {
    Q_OBJECT
  public:
    explicit DesktopNotification(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    // Shows the notice, in place of the one shown before while that one is still up.
    void Show(const QString& summary, const QString& body);

  signals:
    // The user clicked the last notice shown.
    void clicked();

  private slots:
    void OnActionInvoked(uint id, const QString& action);

  private:
    QDBusConnection bus_;
    uint shownId_ = 0;
};

}  // namespace vt
