#pragma once
// A stand-in for the desktop portal on the test's private bus. The portal of this machine's
// Debian release predates GlobalShortcuts and never refuses a screenshot, and the tests must
// check the exact exchange (which calls, in which order, with which arguments) and every answer
// a desktop may give; so this object records each call and answers as the test sets it up.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

namespace vt::test {

class StandInPortal : public QDBusVirtualObject {
  public:
    // What the stand-in answers. Response codes: 0 granted, 1 cancelled, 2 failed.
    struct Script {
        bool globalShortcuts = true;
        uint createSessionCode = 0;
        uint bindCode = 0;
        QString boundTrigger = QStringLiteral("F4");  // empty: bound without a key (KDE Plasma)
        uint screenshotCode = 0;
        QString screenshotFile;  // the file whose URI a granted screenshot returns
    };

    // Takes the portal's name on a connection of its own.
    explicit StandInPortal(Script script);
    ~StandInPortal() override;

    // "Interface.Member" of every call, in order.
    QStringList Calls() const { return calls_; }
    // The shortcuts argument of the last BindShortcuts call: id -> properties.
    QMap<QString, QVariantMap> BoundShortcuts() const { return bound_; }
    QString SessionPath() const { return sessionPath_; }
    // Emits the GlobalShortcuts Activated signal for `shortcut` of `sessionPath`.
    void Activate(const QString& sessionPath, const QString& shortcut);
    // Emits ShortcutsChanged for the session: `shortcut` now has the key `trigger`.
    void ChangeTrigger(const QString& shortcut, const QString& trigger);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

  private:
    void Respond(const QDBusMessage& call, uint code, const QVariantMap& results);

    Script script_;
    QDBusConnection bus_;
    QStringList calls_;
    QMap<QString, QVariantMap> bound_;
    QString sessionPath_;
};

}  // namespace vt::test
