#pragma once
// The tips panel's picture: its background image with the colour line and the tips in white.

#include <QImage>
#include <QSize>
#include <vector>

#include "capture/overlay_content.h"

namespace vt {

// `size` is in the panel's logical pixels; the picture has `devicePixelRatio` device pixels for
// each of them, so that its text is sharp on a scaled screen.
QImage ComposePanel(const QImage& background, QSize size, const std::vector<PanelText>& texts,
                    qreal devicePixelRatio = 1);

}  // namespace vt
