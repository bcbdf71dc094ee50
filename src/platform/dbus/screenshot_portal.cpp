/*
 * Takes a screenshot through the portal's Screenshot method and waits for it in a local event
 * loop, bounded by a time-out. The answer is mapped to a PortalScreenshot outcome. A granted
 * answer points at a local file, which is loaded, deleted and converted to RGB32.
 */
#include "platform/dbus/screenshot_portal.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "platform/dbus/portal_request.h"

namespace vt {
namespace {

PortalScreenshot PictureFrom(const QVariantMap& results) {
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    // Only a file URI can be read; anything else counts as failed.
    if (!uri.isLocalFile()) return {PortalScreenshot::Outcome::kFailed, {}};
    const QString path = uri.toLocalFile();
    QImage picture(path);
    // The portal wrote the file for this request alone; it must not pile up on the disk.
    QFile::remove(path);
    if (picture.isNull()) return {PortalScreenshot::Outcome::kFailed, {}};
    return {PortalScreenshot::Outcome::kTaken, picture.convertToFormat(QImage::Format_RGB32)};
}

}  // namespace

PortalScreenshot TakePortalScreenshot(std::chrono::milliseconds timeout) {
    QEventLoop waiting;
    std::optional<PortalAnswer> answer;
    const QVariantMap options{{QStringLiteral("interactive"), false},
                              {QStringLiteral("modal"), true}};
    PortalRequest request(
        QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"), {QString()}, options, [&](const PortalAnswer& received) {
            answer = received;
            waiting.quit();
        });
    // The answer or the time-out, whichever comes first, ends the loop. If no answer came, the
    // request is destroyed on return, so a later response cannot reach the captured locals.
    QTimer::singleShot(timeout, &waiting, &QEventLoop::quit);
    waiting.exec();
    if (!answer) return {PortalScreenshot::Outcome::kNoAnswer, {}};
    switch (answer->outcome) {
        case PortalAnswer::Outcome::kGranted:
            return PictureFrom(answer->results);
        case PortalAnswer::Outcome::kCancelled:
            return {PortalScreenshot::Outcome::kRefused, {}};
        case PortalAnswer::Outcome::kUnavailable:
            return {PortalScreenshot::Outcome::kUnavailable, {}};
        case PortalAnswer::Outcome::kFailed:
            break;
    }
    return {PortalScreenshot::Outcome::kFailed, {}};
}

}  // namespace vt
