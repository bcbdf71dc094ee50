// The selection overlay's hot paths: one redraw after a mouse move during a drag (compose and
// paint), and the time from StartCapture to the overlay's first paint on every screen. They run
// on the desktop of the platform Qt is given, with the scale factors of its environment: by
// default Qt's offscreen platform with one 3840x2160 screen; capture_screens.sh runs them on X
// servers with several monitors and scales.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <optional>
#include <set>

#include "capture/selection_overlay.h"
#include "platform/qt/clipboard_qt.h"
#include "capture/start_capture.h"
#include "platform/qt/screen_grab.h"

namespace {

QImage ScreenOfSize(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = qRgb(x * 7, y * 3, (x ^ y) & 0xFF);
    }
    return image;
}

// "3840x2160 xcb, 3840x2160@2" and the like: the desktop and each screen with its scale.
std::string DesktopLabel(const vt::DesktopCopy& desktop) {
    QString label = QStringLiteral("%1x%2 %3,")
                        .arg(desktop.pixels.width())
                        .arg(desktop.pixels.height())
                        .arg(QGuiApplication::platformName());
    for (const vt::ScreenArea& area : desktop.screens) {
        label += QStringLiteral(" %1x%2@%3")
                     .arg(area.pixels.width())
                     .arg(area.pixels.height())
                     .arg(area.screen->devicePixelRatio());
    }
    return label.toStdString();
}

// A mouse event at a desktop pixel, as the window's platform would deliver it.
void SendMouse(vt::OverlayWindow& window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const QPointF local = window.ToLocal({at.x(), at.y()});
    QMouseEvent event(type, local, window.mapToGlobal(local), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &event);
}

// Counts the paints of the overlay's windows.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A drag is under way from the desktop's top-left area; each iteration moves the pointer near
// its bottom-right corner, which recomposes the overlay and the panel, and lets Qt paint the
// changed areas.
void BM_DragRedraw(benchmark::State& state) {
    std::optional<vt::DesktopCopy> desktop = vt::PlatformScreenSource()->Grab();
    if (!desktop) {
        state.SkipWithError("the screens cannot be read");
        return;
    }
    desktop->pixels = ScreenOfSize(desktop->pixels.size());
    const QRect box(desktop->origin, desktop->pixels.size());
    vt::CaptureState captureState;
    vt::QtClipboard clipboard;
    vt::SelectionOverlay overlay(captureState, *desktop, clipboard);
    overlay.Open();
    PaintCounter counter;
    for (const auto& window : overlay.Windows()) window->installEventFilter(&counter);
    vt::OverlayWindow& home = *overlay.Windows().front();
    const QPoint start = box.topLeft() + QPoint(300, 300);
    SendMouse(home, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QApplication::processEvents();

    int step = 0;
    for (auto _ : state) {
        const QPoint to = box.bottomRight() - QPoint(300 - step % 97, 200 - step % 89);
        ++step;
        SendMouse(home, QEvent::MouseMove, to, Qt::LeftButton);
        QApplication::processEvents();
    }
    state.counters["paints/iter"] = benchmark::Counter(double(counter.paints) / step);
    state.SetLabel(DesktopLabel(*desktop));
    SendMouse(home, QEvent::MouseButtonRelease, box.bottomRight() - QPoint(300, 200), Qt::NoButton);
}
BENCHMARK(BM_DragRedraw)->Unit(benchmark::kMillisecond);

// Notes when every window of the overlay has been painted once, then presses ESC on it.
struct FirstPaint : QObject {
    QElapsedTimer clock;
    std::optional<qint64> nanoseconds;
    std::set<QObject*> painted;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || nanoseconds ||
            object->objectName() != QLatin1String("SelectionOverlay")) {
            return false;
        }
        painted.insert(object);
        if (painted.size() == std::size_t(QGuiApplication::screens().size())) {
            nanoseconds = clock.nsecsElapsed();
            QApplication::postEvent(
                object, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
        return false;
    }
};

// Time to the first paint of one capture; nothing when the overlay was never painted.
std::optional<qint64> CaptureToFirstPaint() {
    FirstPaint first;
    qApp->installEventFilter(&first);
    first.clock.start();
    vt::StartCapture(false, std::nullopt, 0, 0);
    qApp->removeEventFilter(&first);
    return first.nanoseconds;
}

// Lets the display server finish what the last capture left it (unmapping the overlay, showing
// the desktop again), so that each capture starts as one that the user starts.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

void BM_StartCaptureToFirstPaint(benchmark::State& state) {
    CaptureToFirstPaint();  // warm-up: the first screen read also pays for first-time allocations
    for (auto _ : state) {
        state.PauseTiming();
        Settle();
        state.ResumeTiming();
        const std::optional<qint64> nanoseconds = CaptureToFirstPaint();
        if (!nanoseconds) {
            state.SkipWithError("the overlay was never painted");
            break;
        }
        state.SetIterationTime(double(*nanoseconds) / 1e9);
    }
    if (const auto desktop = vt::PlatformScreenSource()->Grab()) {
        state.SetLabel(DesktopLabel(*desktop));
    }
}
BENCHMARK(BM_StartCaptureToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

// Runs on the offscreen platform with one 3840x2160 screen unless QT_QPA_PLATFORM says otherwise.
int main(int argc, char** argv) {
    QTemporaryDir directory;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = directory.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(
            R"({"screens": [{"name": "uhd", "x": 0, "y": 0, "width": 3840, "height": 2160}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
