#pragma once
// A global shortcut through the desktop portal's GlobalShortcuts interface, where the desktop
// offers it (Wayland sessions give programs no other way to see keys meant for other windows).

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace vt {

class PortalRequest;

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
  public:
    enum class State {
        kBinding,      // asking the desktop (which may ask the user to confirm the key)
        kBound,        // the desktop reported a key for the shortcut, or a press of it
        kUnbound,      // the desktop accepted the shortcut without a key; a press binds it
        kUnavailable,  // the desktop offers no GlobalShortcuts interface
        kRefused,      // the desktop or the user declined, or the portal failed
    };

    // Asks the portal for one shortcut, `id`, described to the user as `description`, with
    // `preferredKey` as its suggested key (e.g. "F4"). `onState` reports the outcome once it is
    // known, and again when a key is bound later; `onPress` runs on the GUI thread for each
    // press. The shortcut ends with the object.
    GlobalShortcutsPortal(const QString& id, const QString& description,
                          const QString& preferredKey, std::function<void(State)> onState,
                          std::function<void()> onPress);
    ~GlobalShortcutsPortal() override;

    State state() const { return state_; }
    // The key the desktop reports for the shortcut once bound (it may differ from the one
    // asked for); empty when unknown.
    QString Trigger() const { return trigger_; }

  private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);
    void OnShortcutsChanged(const QDBusMessage& changed);

  private:
    void CheckOffered();
    void CreateSession();
    void BindShortcut(const QString& sessionPath);
    void SetState(State state);
    // kBound when the desktop gave a key for the shortcut, else kUnbound.
    void SetTrigger(const QString& trigger);

    QString id_, description_, preferredKey_;
    std::function<void(State)> onState_;
    std::function<void()> onPress_;
    std::unique_ptr<PortalRequest> request_;
    QString sessionPath_;
    QString trigger_;
    State state_ = State::kBinding;
};

}  // namespace vt
