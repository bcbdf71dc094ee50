#include "app/recognition_notice.h"

#include <QList>

namespace vt {
namespace {

// How much of the new text the notice shows.
constexpr qsizetype kFirstWordsLength = 40;

}  // namespace

RecognitionNotice NoticeOf(const QString& before, const QString& after, const QString& failure) {
    if (!failure.isEmpty()) {
        return {QStringLiteral("识别失败"), QString(failure).replace(QStringLiteral("\r\n"), "\n")};
    }
    // Lines are appended to what the box held; a box cleared meanwhile holds only new text.
    QString added = after.startsWith(before) ? after.mid(before.size()) : after;
    added = added.simplified();
    if (added.isEmpty())
        return {QStringLiteral("没有识别到文字"), QStringLiteral("剪贴板保持不变")};
    const QString firstWords = added.size() > kFirstWordsLength
                                   ? added.left(kFirstWordsLength) + QStringLiteral("…")
                                   : added;
    return {QStringLiteral("已复制 %1 个字符").arg(after.toUcs4().size()), firstWords};
}

}  // namespace vt
