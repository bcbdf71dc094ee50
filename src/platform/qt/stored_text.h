#pragma once
// A hidden control that only holds a text for the program (an answer, a date stamp, an address):
// a named object with the text and a change signal, and no widget, so that a long text is never
// laid out. GUI thread only.

#include <QObject>

#include "text/text.h"

namespace vt {

class StoredText : public QObject {
    Q_OBJECT
  public:
    StoredText(const char* name, QObject* parent);

    // The local text, exactly as it was set.
    const Text& text() const { return text_; }
    // Replaces the text; raises textChanged when it differs.
    void SetText(const Text& text);

  signals:
    void textChanged();

  private:
    Text text_;
};

}  // namespace vt
