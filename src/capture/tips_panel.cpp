/*
 * A tips panel widget of fixed size that takes no focus. It paints only the picture given to
 * ShowPicture, while the decoded panel BMP is kept as Background for whatever composes that
 * picture.
 */
#include "capture/tips_panel.h"

#include <QPainter>

#include "resources/embedded_resources.h"

namespace vt {

namespace {

constexpr int kPanelWidth = 172;
constexpr int kPanelHeight = 146;

QImage LoadPanelImage() {
    const auto bytes = resources::PanelImage();
    return QImage::fromData(bytes.data(), int(bytes.size()), "BMP")
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TipsPanel::TipsPanel(QWidget* parent) : QWidget(parent), background_(LoadPanelImage()) {
    resize(kPanelWidth, kPanelHeight);
    // paintEvent draws the picture straight over the widget, so Qt does not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Key events stay with the overlay window rather than the panel.
    setFocusPolicy(Qt::NoFocus);
}

void TipsPanel::ShowPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void TipsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

}  // namespace vt
