/*
 * Paints the tips panel at device resolution: black first, then the background stretched over the
 * logical size with smooth scaling, then each tip wrapped in its box in white.
 */
#include "capture/panel_painter.h"

#include <QPainter>

#include "capture/overlay_text.h"

namespace vt {

QImage ComposePanel(const QImage& background, QSize size, const std::vector<PanelText>& texts,
                    qreal devicePixelRatio) {
    QImage picture(size * devicePixelRatio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rectangle is in logical pixels, so at ratio 1.5 a 100x40 background covers 150x60 device
    // pixels.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(background.size())), background);
    painter.setPen(Qt::white);
    for (const PanelText& text : texts) {
        DrawWrappedText(painter, text.box, QString::fromStdString(text.text));
    }
    return picture;
}

}  // namespace vt
