#pragma once
// A window that steps aside while a capture freezes the screen, and comes back at its place and
// size. It is hidden and shown again, except on GNOME's Wayland session, which places a window
// anew each time it is shown: there the window stays shown, its contents and title bar turn fully
// transparent and it takes no input.

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vt {

class WindowStepAside : public QObject {
  public:
    // Before `window` is first shown (a transparent window needs a surface with alpha).
    explicit WindowStepAside(QWidget& window);

    void StepAside();
    void ComeBack();

  protected:
    // Paints the window's background, which a window with alpha leaves transparent.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    bool transparent_;  // steps aside by turning transparent (GNOME on Wayland)
    bool aside_ = false;
    QList<QPointer<QWidget>> hidden_;  // the children that were shown before stepping aside
};

}  // namespace vt
