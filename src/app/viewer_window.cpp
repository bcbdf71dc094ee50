/*
 * Shows a copy of the main window's picture in a separate self-deleting window. The constructor
 * creates the picture box and sizes the window for the source picture before it is shown. On the
 * first show, and on every later resize, StartFit runs FitViewer on a detached thread. FitViewer
 * then makes three separate GUI-thread calls: it resizes the box, copies the picture and centres
 * the window. Each call re-checks its QPointers.
 */
#include "app/viewer_window.h"

#include <QKeyEvent>
#include <QScreen>

#include "app/main_window_layout.h"
#include "app/outer_size.h"
#include "platform/qt/gui_thread.h"

namespace vt {

ViewerWindow::ViewerWindow(PictureBox* source) : source_(source) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(kViewerTitle));
    picture_ = new PictureBox(this);
    picture_->setObjectName(QString::fromUtf8("图片框1"));
    // A starting geometry only; FitViewer later sets the box to the window's size.
    picture_->setGeometry(0, kViewerPictureTop, 400, 258);
    move(kDesignPosition);
    SizeForPicture();
}

void ViewerWindow::SizeForPicture() {
    // With no source, QSize() is (-1, -1), so wanted stays small and falls in the first case.
    const QSize picture = source_ ? source_->ShownImage().size() : QSize();
    const int boxFrame = 2 * picture_->frameWidth();
    // For example, a 300×200 picture with a 1-pixel frame wants 302×208 and gets the 405×297
    // design size. An 800×600 picture on a 1920×1040 free area gets resize(802, 608).
    const QSize wanted = picture + QSize(boxFrame, boxFrame + kViewerPictureTop);
    const QScreen* screen = source_ ? source_->screen() : this->screen();
    const QSize available = screen->availableGeometry().size();
    if (wanted.width() <= kViewerOuterSize.width() &&
        wanted.height() <= kViewerOuterSize.height()) {
        SetOuterSize(this, kViewerOuterSize);
    } else if (wanted.width() <= available.width() && wanted.height() <= available.height()) {
        // expandedTo keeps each side at least the design size: a wanted 302×400 becomes 405×400.
        resize(wanted.expandedTo(kViewerOuterSize));
    } else {
        // The picture is shrunk to fit a viewer as large as the screen's free area.
        SetOuterSize(this, wanted.boundedTo(available));
    }
}

void ViewerWindow::StartFit(int /*reason*/) {
    // A fit that cannot start leaves the viewer at its size until the next one; that is not
    // worth a message at every resize.
    StartDetached(
        [viewer = QPointer<ViewerWindow>(this), source = source_] { FitViewer(viewer, source); });
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Until the first show, resizes start no fit. This includes the resize that the constructor's
    // sizing causes.
    if (!created_) {
        created_ = true;
        StartFit(1);
    }
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (created_) StartFit(2);
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    // Closing also deletes the viewer, because WA_DeleteOnClose is set.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The steps run as three separate GUI-thread calls, so the viewer or the source can go away
// between them. Each call therefore checks its pointer again.
void FitViewer(QPointer<ViewerWindow> viewer, QPointer<PictureBox> source) {
    RunOnGuiThread([&] {
        // A 405×297 window gives the box 405×291: the full width, and the height less the top gap.
        if (viewer) viewer->Picture()->resize(viewer->size() - QSize(0, kViewerPictureTop));
    });
    RunOnGuiThread([&] {
        if (viewer) viewer->Picture()->SetPicture(source ? source->Picture() : Bytes{});
    });
    RunOnGuiThread([&] {
        if (!viewer) return;
        // The window is centred on the whole screen geometry, not the free area. A 1920×1080
        // screen at (0, 0) and a 420×330 outer frame give move(750, 375).
        const QRect screen = viewer->screen()->geometry();
        const QSize outer = viewer->frameGeometry().size();
        viewer->move(screen.x() + (screen.width() - outer.width()) / 2,
                     screen.y() + (screen.height() - outer.height()) / 2);
    });
}

}  // namespace vt
