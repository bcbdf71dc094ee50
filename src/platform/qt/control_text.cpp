#include "platform/qt/control_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/qt/stored_text.h"
#include "text/codepage.h"

namespace vt {
namespace {

// Wrapping at word boundaries lays out the rest of a run without a break opportunity again for
// every line it fills, which takes time that grows with the square of the run's length. A run
// this long never fits on one line and is cut anywhere in either mode, so a box that holds one
// wraps anywhere.
constexpr qsizetype kLongestWordWrappedRun = 1000;

bool IsBreak(QChar c) {
    // Spaces, and ideographs and everything after them, which may be broken before and after.
    return c.isSpace() || c.unicode() >= 0x2E80;
}

// The length of the run without a break at the end of `text`.
qsizetype TrailingRun(const QString& text) {
    qsizetype run = 0;
    for (qsizetype i = text.size(); i > 0 && !IsBreak(text[i - 1]) && run <= kLongestWordWrappedRun;
         --i) {
        ++run;
    }
    return run;
}

// True when `text`, following a run of `run` characters, holds a run too long to wrap at words.
bool HasLongRun(const QString& text, qsizetype run = 0) {
    for (QChar c : text) {
        run = IsBreak(c) ? 0 : run + 1;
        if (run > kLongestWordWrappedRun) return true;
    }
    return false;
}

QTextOption::WrapMode WrapModeFor(bool longRun) {
    return longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// Replaces the text of the box, wrapping at words unless the new text holds a long run.
void ReplaceBoxText(QPlainTextEdit& box, const QString& lines) {
    const QTextOption::WrapMode mode = WrapModeFor(HasLongRun(lines));
    if (box.wordWrapMode() != mode) {
        // A new mode lays the text out again: change it while the box is empty.
        const QSignalBlocker quiet(&box);
        box.document()->clear();
        box.setWordWrapMode(mode);
    }
    box.setPlainText(lines);
}

// A multi-line edit box keeps LF; the system's text uses CR LF between lines.
QString ToEditorLines(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
}

}  // namespace

QString ToQString(const Text& text) {
    return QString::fromStdString(Cp936ToUtf8(text));
}

Text FromQString(const QString& text) {
    return Utf8ToCp936(text.toStdString());
}

Text ReadControlText(const QObject* control) {
    if (auto* stored = qobject_cast<const StoredText*>(control)) return stored->text();
    if (auto* box = qobject_cast<const QPlainTextEdit*>(control)) {
        return FromQString(box->toPlainText().replace('\n', QStringLiteral("\r\n")));
    }
    if (auto* label = qobject_cast<const QLabel*>(control)) return FromQString(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return FromQString(button->text());
    }
    return {};
}

void WriteControlText(QObject* control, const Text& text) {
    if (auto* stored = qobject_cast<StoredText*>(control)) {
        stored->SetText(text);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        ReplaceBoxText(*box, ToEditorLines(ToQString(text)));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(ToQString(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(ToQString(text));
    }
}

void AppendControlText(QObject* control, const Text& text) {
    if (text.empty()) return;
    if (auto* stored = qobject_cast<StoredText*>(control)) {
        stored->SetText(stored->text() + text);
        return;
    }
    auto* box = qobject_cast<QPlainTextEdit*>(control);
    if (!box) return;
    const QString lines = ToEditorLines(ToQString(text));
    if (HasLongRun(lines, TrailingRun(box->document()->lastBlock().text()))) {
        box->setWordWrapMode(WrapModeFor(true));
    }
    // Like appending to an edit box: the caret goes to the end and stays in view.
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(lines);
}

}  // namespace vt
