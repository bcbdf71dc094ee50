#include "platform/qt/open_file_dialog.h"

#include <QFileDialog>
#include <QStringList>
#include <optional>

#include "platform/qt/control_text.h"

namespace vt {

namespace {

// The description without the parenthesised pattern list at its end, when it has one that names
// exactly `patterns`; nothing otherwise.
std::optional<QString> WithoutListedPatterns(const QString& description,
                                             const QStringList& patterns) {
    for (QChar separator : {QChar(';'), QChar(' ')}) {
        const QString listed = '(' + patterns.join(separator) + ')';
        if (description.endsWith(listed)) return description.chopped(listed.size());
    }
    return std::nullopt;
}

}  // namespace

QString OpenFileDialog::QtFilter(const Text& filter) {
    const QStringList parts = ToQString(filter).split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        const QString list = '(' + patterns.join(' ') + ')';
        // A description that lists the patterns already, as "(*.jpg;*.bmp)" does, shows them
        // once: Qt reads the list at the end of the entry.
        if (const std::optional<QString> shown = WithoutListedPatterns(parts[i], patterns)) {
            entries << *shown + list;
        } else {
            entries << parts[i] + ' ' + list;
        }
    }
    return entries.join(QStringLiteral(";;"));
}

bool OpenFileDialog::Open(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QtFilter(filter_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = dialog.selectedFiles().first();
    return true;
}

}  // namespace vt
