#include "app/local_service.h"

#include "platform/certs/service_certificates.h"
#include "platform/service_starter.h"
#include "platform/user_folders.h"
#include "text/codepage.h"

namespace vt {
namespace {

// Loading the recognition models takes a while on a slow machine.
constexpr std::chrono::seconds kReadyTimeout{90};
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

bool LocalService::EnsureRunning(const WorkerContext& context) const {
    if (!local_) return true;
    if (!certificateError_.empty()) {
        context.Tell("本地识别服务的证书无法创建，截图识别不可用。\r\n证书目录：" +
                         certificateDirectory_.string() + "\r\n" + certificateError_,
                     MessageIcon::kStop, kTitle);
        return false;
    }
    const int port = context.service.port;
    if (SomethingListens(port, std::chrono::milliseconds(500))) return true;

    const Text status = context.window->ControlText(control::kStatusLabel);
    context.window->SetControlText(control::kStatusLabel, Utf8ToCp936("正在启动识别服务…"));
    std::string error;
    const ServiceStart start = StartServiceUnlessListening(
        port, CommandFor(binary_, certificateDirectory_, port), kReadyTimeout, error);
    context.window->SetControlText(control::kStatusLabel, status);
    if (start != ServiceStart::kFailed) return true;
    context.Tell(
        "本地识别服务未能启动，截图识别暂不可用；请查看服务日志后重新启动程序。\r\n"
        "服务日志：" +
            ServiceLogFile().string(),
        MessageIcon::kStop, kTitle);
    return false;
}

}  // namespace vt
