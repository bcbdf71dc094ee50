#pragma once
// What the desktop notification says once a picture has been read.

#include <QString>

namespace vt {

struct RecognitionNotice {
    QString summary;
    QString body;
};

// The notice for a job that found the result box holding `before` and left it holding `after`;
// `failure` is what the user was told when no text could be read (empty when the service
// answered).
RecognitionNotice NoticeOf(const QString& before, const QString& after, const QString& failure);

}  // namespace vt
