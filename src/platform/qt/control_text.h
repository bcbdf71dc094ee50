#pragma once
// The text of a control as the system's local text. Multi-line edit boxes are
// QPlainTextEdit (a line break reads as CR LF); hidden storage controls are StoredText; labels,
// buttons and check boxes give their caption. GUI thread only.

#include "text/text.h"

class QObject;
class QPlainTextEdit;
class QString;

namespace vt {

Text ReadControlText(const QObject* control);
// Replaces the text; raises the control's text-changed signal when the text differs.
void WriteControlText(QObject* control, const Text& text);
// Adds `text` at the end, without any separator, as one change.
void AppendControlText(QObject* control, const Text& text);

// Local text to and from Qt strings.
QString ToQString(const Text& text);
Text FromQString(const QString& text);

}  // namespace vt
