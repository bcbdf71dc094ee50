// Shows a picture file in a plain window titled "e2e-text", for end-to-end tests on compositors
// where no image viewer of the test machine runs (Wayland). Usage: show_picture FILE

#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QPixmap picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) return 1;
    QLabel window;
    window.setWindowTitle(QStringLiteral("e2e-text"));
    window.setPixmap(picture);
    window.setFixedSize(picture.size());
    window.show();
    return QApplication::exec();
}
