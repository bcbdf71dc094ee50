#pragma once
// One request to the xdg desktop portal. A portal method answers at once with the path of a
// request object; the outcome arrives later in that object's Response signal, possibly after
// the desktop has asked the user.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace vt {

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

struct PortalAnswer {
    enum class Outcome {
        kGranted,      // the portal did the work; `results` holds what it returned
        kCancelled,    // the user or the desktop refused
        kFailed,       // the portal tried and failed
        kUnavailable,  // no portal, or it lacks the interface or method
    };
    Outcome outcome = Outcome::kFailed;
    QVariantMap results;
};

class PortalRequest : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(const PortalAnswer&)>;

    // Calls `method` of `interface` on the portal with `arguments` followed by `options`, to
    // which a fresh handle_token is added. `done` runs once, on the thread of the event loop,
    // unless the request is destroyed first.
    PortalRequest(QDBusConnection bus, const QString& interface, const QString& method,
                  const QVariantList& arguments, QVariantMap options, Done done);
    ~PortalRequest() override;

  private slots:
    void OnResponse(uint code, const QVariantMap& results);

  private:
    void Listen(const QString& requestPath);
    void StopListening();
    void Finish(const PortalAnswer& answer);

    QDBusConnection bus_;
    QString requestPath_;
    Done done_;
};

}  // namespace vt
