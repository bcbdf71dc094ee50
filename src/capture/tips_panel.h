#pragma once
// The tips panel: a 172x146 child of an overlay window showing its composed picture. The overlay
// handles the pointer over it.

#include <QImage>
#include <QWidget>

namespace vt {

class TipsPanel final : public QWidget {
  public:
    explicit TipsPanel(QWidget* parent);

    // The panel picture (panelImage) that the tips are drawn on.
    const QImage& Background() const { return background_; }
    // The composed picture, with as many device pixels per pixel as the screen that shows it.
    const QImage& Picture() const { return picture_; }
    void ShowPicture(QImage picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage background_;
    QImage picture_;
};

}  // namespace vt
