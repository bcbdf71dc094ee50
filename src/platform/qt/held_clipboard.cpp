/*
 * Snapshots the previous clipboard's forms into a size-capped map and lists them, plus both text
 * forms, as what is offered. Until SetText is called, data comes from that snapshot. Once it is
 * called, formats and retrieveData answer only the two text forms with the given text.
 */
#include "platform/qt/held_clipboard.h"

namespace vt {
namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");

bool IsText(const QString& mimeType) {
    return mimeType == kPlainText || mimeType == kUtf8Text;
}

}  // namespace

HeldClipboard::HeldClipboard(const QMimeData* before) {
    qsizetype copied = 0;
    if (before) {
        for (const QString& format : before->formats()) {
            const QByteArray data = before->data(format);
            // A form that would exceed the cap is skipped, but later smaller ones may still fit:
            // with 60 MiB copied, a 10 MiB form is left out and a 3 MiB form is still taken.
            if (data.isEmpty() || copied + data.size() > kMaxCopiedBytes) continue;
            copied += data.size();
            before_.insert(format, data);
        }
    }
    // The text forms are offered even when the clipboard held no text, so that the text can be
    // pasted once it comes.
    offered_ = before_.keys();
    for (const QString& text : {kUtf8Text, kPlainText}) {
        if (!offered_.contains(text)) offered_.push_back(text);
    }
}

void HeldClipboard::SetText(const QString& text) {
    text_ = text;
}

QStringList HeldClipboard::formats() const {
    if (text_) return {kUtf8Text, kPlainText};
    return offered_;
}

bool HeldClipboard::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant HeldClipboard::retrieveData(const QString& mimeType, QMetaType type) const {
    // Once the text is set, every other form reads as an empty QVariant.
    if (text_) return IsText(mimeType) ? QVariant(*text_) : QVariant();
    const auto found = before_.find(mimeType);
    // A text form that is offered but was never copied reads empty until SetText.
    if (found == before_.end()) return {};
    // The copied text is stored as UTF-8 bytes, so it is decoded when a QString is asked for;
    // other requests get the raw bytes.
    if (IsText(mimeType) && type.id() == QMetaType::QString) return QString::fromUtf8(*found);
    return *found;
}

}  // namespace vt
