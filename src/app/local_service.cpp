#include "app/local_service.h"

#include <unistd.h>

#include "platform/certs/service_certificates.h"
#include "platform/port_holder.h"
#include "platform/service_starter.h"
#include "platform/user_folders.h"
#include "text/codepage.h"
#include "token/token_store.h"

namespace vt {
namespace {

// Loading the recognition models takes a while on a slow machine.
constexpr std::chrono::seconds kReadyTimeout{90};
// A stale service gets this long to end on SIGTERM before it is killed.
constexpr std::chrono::seconds kStopTimeout{10};
// The probe's limits: a TLS handshake on loopback, also while the service is busy.
constexpr int kProbeConnectMs = 3000;
constexpr int kProbeAnswerMs = 5000;
constexpr const char* kServiceBinary = "veltrace-ocrd";
constexpr const char* kTitle = "澄溪提示：";

bool IsLocalAddress(const ServiceEndpoint& service) {
    return service.scheme == "https" &&
           (service.host == "127.0.0.1" || service.host == "localhost");
}

ServiceCommand CommandFor(const std::filesystem::path& binary,
                          const std::filesystem::path& certificateDirectory, int port) {
    const ServiceCertificateFiles files = CertificateFilesIn(certificateDirectory);
    return {binary,
            {"--port", std::to_string(port), "--cert", files.server.string(), "--key",
             files.serverKey.string()},
            ServiceLogFile()};
}

// One HTTPS request to the service: any answer at all is the service, for only its certificate
// is trusted for the address.
RequestFailure Probe(const WorkerContext& context) {
    const std::unique_ptr<RequestObject> request = context.requestObjects->Create();
    if (!request) return RequestFailure::kOther;
    request->SetTimeouts(kProbeConnectMs, kProbeConnectMs, kProbeAnswerMs, kProbeAnswerMs);
    request->Open("GET", context.service.Address("/"), false);
    request->Send({});
    return request->Failure();
}

bool IsUsersOwnService(const PortHolder& holder) {
    return holder.uid == ::getuid() && holder.name == kServiceBinary;
}

// "：name（进程号 pid，用户 user）", as much of it as is known.
std::string HolderText(const PortHolder& holder) {
    const bool otherUser = holder.uid != ::getuid();
    if (holder.name.empty()) {
        return otherUser ? "（用户 " + UserName(holder.uid) + " 的程序）" : "";
    }
    return "：" + holder.name + "（进程号 " + std::to_string(holder.pid) +
           (otherUser ? "，用户 " + UserName(holder.uid) : "") + "）";
}

}  // namespace

LocalService LocalService::Prepare(const std::filesystem::path& programDirectory) {
    LocalService service;
    service.local_ = IsLocalAddress(ConfiguredServiceEndpoint());
    if (!service.local_) return service;
    service.binary_ = programDirectory / kServiceBinary;
    service.certificateDirectory_ = ServiceCertificateDirectory();
    // The user is told on the worker thread, once the window is up.
    EnsureServiceCertificates(service.certificateDirectory_, service.certificateError_);
    return service;
}

ServiceState LocalService::EnsureRunning(const WorkerContext& context) const {
    if (!local_) return ServiceState::kReady;
    if (!certificateError_.empty()) {
        context.Tell("本地识别服务的证书无法创建，截图识别不可用。\r\n证书目录：" +
                         certificateDirectory_.string() + "\r\n" + certificateError_,
                     MessageIcon::kStop, kTitle);
        return ServiceState::kUnavailable;
    }
    const RequestFailure failure = Probe(context);
    if (failure == RequestFailure::kNone) return ServiceState::kReady;
    const PortHolder holder = FindPortHolder(context.service.port);
    if (!holder.listening) {
        return Start(context, "正在启动识别服务…") ? ServiceState::kStarted
                                                   : ServiceState::kUnavailable;
    }
    if (!IsUsersOwnService(holder)) {
        TellPortTaken(context, holder);
        return ServiceState::kUnavailable;
    }
    // The user's own service, busy: the request's own time limits apply.
    if (failure == RequestFailure::kTimeout) return ServiceState::kReady;
    // Left running with certificates the program no longer trusts (or from an older program).
    StopService(holder.pid, context.service.port, kStopTimeout);
    return Start(context, "正在重新启动识别服务…") ? ServiceState::kReplaced
                                                   : ServiceState::kUnavailable;
}

bool LocalService::Recover(const WorkerContext& context) const {
    const ServiceState state = EnsureRunning(context);
    if (state == ServiceState::kReplaced) FetchNewToken(context);
    return state != ServiceState::kUnavailable;
}

bool LocalService::Start(const WorkerContext& context, const char* status) const {
    const int port = context.service.port;
    const Text shown = context.window->ControlText(control::kStatusLabel);
    context.window->SetControlText(control::kStatusLabel, Utf8ToCp936(status));
    std::string error;
    const ServiceStart start = StartServiceUnlessListening(
        port, CommandFor(binary_, certificateDirectory_, port), kReadyTimeout, error);
    context.window->SetControlText(control::kStatusLabel, shown);
    if (start == ServiceStart::kFailed) {
        context.Tell(
            "本地识别服务未能启动，截图识别暂不可用；请查看服务日志后重新启动程序。\r\n"
            "服务日志：" +
                ServiceLogFile().string(),
            MessageIcon::kStop, kTitle);
        return false;
    }
    // Another program may have taken the port meanwhile; only the service is good enough.
    if (start == ServiceStart::kStarted || Probe(context) == RequestFailure::kNone) return true;
    TellPortTaken(context, FindPortHolder(port));
    return false;
}

void LocalService::TellPortTaken(const WorkerContext& context, const PortHolder& holder) const {
    context.Tell("识别服务的端口 " + std::to_string(context.service.port) + " 已被其他程序占用" +
                     HolderText(holder) + "，截图识别暂不可用。\r\n请关闭该程序后再截图。",
                 MessageIcon::kStop, kTitle);
}

}  // namespace vt
