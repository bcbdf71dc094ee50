/*
 * Gathers pictures from drops and pastes and fits them to the service's limits. LocalFilesOf and
 * PastedImageOf read the MIME data. FitForService decodes the bytes, returns them unchanged when
 * they are within kMaxSentSide and kMaxSentBytes, and otherwise re-encodes them as JPEG on a white
 * background. It keeps halving the size until the result fits or the picture gets too small.
 */
#include "app/dropped_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "platform/qt/image_decoder.h"

namespace vt {
namespace {

Bytes Encoded(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode gives empty bytes, which the callers treat as no picture.
    if (!image.save(&buffer, format)) return {};
    return Bytes(data.begin(), data.end());
}

// JPEG has no transparency: see-through parts become the white of a page, not black.
QImage OnWhite(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

}  // namespace

QStringList LocalFilesOf(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

Bytes PastedImageOf(const QMimeData& data) {
    if (!data.hasImage()) return {};
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull()) return {};
    return Encoded(image, "PNG");
}

std::optional<FittedPicture> FitForService(const Bytes& encoded) {
    const QImage image = DecodeImage(QByteArray::fromRawData(
        reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size())));
    if (image.isNull()) return std::nullopt;
    const int longer = std::max(image.width(), image.height());
    // The original bytes are kept unchanged, with `remade` false, when both limits already hold.
    if (longer <= kMaxSentSide && encoded.size() <= kMaxSentBytes) {
        return FittedPicture{encoded, image.size()};
    }

    // Fewer pixels until the JPEG form fits; text stays readable far below these sizes.
    QSize size = image.size();
    // Scales to fit an 8192-pixel box keeping the aspect ratio, so 16384x4096 becomes 8192x2048. A
    // picture within the side limit but too many bytes starts at full size.
    if (longer > kMaxSentSide) size.scale(kMaxSentSide, kMaxSentSide, Qt::KeepAspectRatio);
    for (;;) {
        const QImage smaller = size == image.size() ? image
                                                    : image.scaled(size, Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation);
        Bytes jpeg = Encoded(OnWhite(smaller), "JPEG");
        if (!jpeg.empty() && jpeg.size() <= kMaxSentBytes) {
            return FittedPicture{std::move(jpeg), smaller.size(), true};
        }
        // Gives up before halving once the shorter side is under 64. A 100x100 picture tries 100
        // and then 50, and if 50 still does not fit, the result is nothing.
        if (std::min(size.width(), size.height()) < 64) return std::nullopt;
        size /= 2;
    }
}

}  // namespace vt
