#include "platform/dbus/session_program.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <utility>

#include "veltrace_config.h"

namespace vt {
namespace {

constexpr char kObjectPath[] = "/org/veltrace/Veltrace";
constexpr char kInterface[] = "org.veltrace.Veltrace";
// A program that runs answers at once; the request itself is carried out afterwards.
constexpr int kAskTimeoutMs = 5000;

}  // namespace

// The methods other starts of the program call. Each queues the request and returns, so that
// the caller never waits for a capture to end.
class SessionProgram::Adaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veltrace.Veltrace")
  public:
    explicit Adaptor(SessionProgram* program) : QDBusAbstractAdaptor(program), program_(program) {}

  public slots:
    void Capture() { Queue(ProgramRequest::kCapture); }
    void Show() { Queue(ProgramRequest::kShow); }

  private:
    void Queue(ProgramRequest request) {
        QTimer::singleShot(0, program_,
                           [program = program_, request] { program->Deliver(request); });
    }

    SessionProgram* program_;
};

bool AskRunningProgram(ProgramRequest request) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(config::kAppId), QLatin1String(kObjectPath), QLatin1String(kInterface),
        request == ProgramRequest::kCapture ? QStringLiteral("Capture") : QStringLiteral("Show"));
    return bus.call(call, QDBus::Block, kAskTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

SessionProgram::SessionProgram() {
    new Adaptor(this);
}

SessionProgram::~SessionProgram() {
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(config::kAppId));
    bus.unregisterObject(QLatin1String(kObjectPath));
}

bool SessionProgram::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object first: a request that arrives the moment the name is ours finds it.
    if (!bus.registerObject(QLatin1String(kObjectPath), this)) return false;
    if (!bus.registerService(QLatin1String(config::kAppId))) {
        bus.unregisterObject(QLatin1String(kObjectPath));
        return false;
    }
    registered_ = true;
    return true;
}

void SessionProgram::SetHandler(std::function<void(ProgramRequest)> handle) {
    handle_ = std::move(handle);
    for (ProgramRequest request : std::exchange(waiting_, {})) handle_(request);
}

void SessionProgram::Deliver(ProgramRequest request) {
    if (handle_) {
        handle_(request);
    } else {
        waiting_.push_back(request);
    }
}

}  // namespace vt

#include "session_program.moc"
