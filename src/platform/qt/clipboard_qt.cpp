#include "platform/qt/clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/qt/dib_image.h"
#include "platform/qt/held_clipboard.h"
#include "text/codepage.h"

namespace vt {

namespace {

QClipboard* SystemClipboard() {
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

// Whether any program may take the clipboard at any time: on X11, and on sway (wlroots). There
// the text takes the clipboard when it comes, so that clipboard managers, which copy each new
// clipboard, see it. GNOME and KDE Plasma give it only to the program with the keyboard focus.
bool ClipboardOpenToAll() {
    return QGuiApplication::platformName() == QLatin1String("xcb") ||
           qEnvironmentVariable("XDG_CURRENT_DESKTOP")
               .contains(QLatin1String("sway"), Qt::CaseInsensitive);
}

// The clipboard's content when the program holds the clipboard for a text still to come.
HeldClipboard* Held(QClipboard& clipboard) {
    return qobject_cast<HeldClipboard*>(const_cast<QMimeData*>(clipboard.mimeData()));
}

}  // namespace

void QtClipboard::SetText(const Text& text) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return;
    const QString unicode = QString::fromStdU16String(Cp936ToUtf16(text));
    // Held for this text: it goes to whoever pastes, without taking the clipboard again, which
    // the desktop may refuse (another program has the focus, or the program's last input is the
    // one the clipboard was held with).
    if (HeldClipboard* held = Held(*clipboard)) {
        held->SetText(unicode);
        return;
    }
    clipboard->setText(unicode);
}

void QtClipboard::HoldForText() {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard || ClipboardOpenToAll()) return;
    clipboard->setMimeData(new HeldClipboard(clipboard->mimeData()));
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
