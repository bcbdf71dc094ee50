#include "platform/qt/clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/qt/dib_image.h"
#include "text/codepage.h"

namespace vt {

namespace {

QClipboard* SystemClipboard() {
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

void QtClipboard::SetText(const Text& text) {
    if (QClipboard* clipboard = SystemClipboard()) {
        clipboard->setText(QString::fromStdU16String(Cp936ToUtf16(text)));
    }
}

Text QtClipboard::GetText() {
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? Utf16ToCp936(clipboard->text().toStdU16String()) : Text();
}

void QtClipboard::Clear() {
    if (QClipboard* clipboard = SystemClipboard()) clipboard->clear();
}

Bytes QtClipboard::GetDib() {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return {};
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage()) return {};
    const QImage image = clipboard->image();
    return image.isNull() ? Bytes() : DibOfImage(image);
}

}  // namespace vt
