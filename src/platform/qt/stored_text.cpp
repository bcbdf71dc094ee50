/*
 * Names the holder after the given name and signals only when a newly set text differs.
 */
#include "platform/qt/stored_text.h"

namespace vt {

StoredText::StoredText(const char* name, QObject* parent) : QObject(parent) {
    setObjectName(QString::fromUtf8(name));
}

void StoredText::SetText(const Text& text) {
    if (text == text_) return;
    text_ = text;
    emit textChanged();
}

}  // namespace vt
