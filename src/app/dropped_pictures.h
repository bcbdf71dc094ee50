#pragma once
// Pictures that reach the main window from outside: image files dropped on it or pasted, and
// image data pasted from the clipboard; and their fitting to what the OCR service accepts.

#include <QMimeData>
#include <QSize>
#include <QStringList>
#include <optional>

#include "text/text.h"

namespace vt {

// The service reads pictures of at most this many pixels a side and this many encoded bytes
// (well within its request limit once Base64 and form encoding have grown them).
inline constexpr int kMaxSentSide = 8192;
inline constexpr size_t kMaxSentBytes = size_t{8} << 20;

// The local files among the dropped or pasted addresses, in their order.
QStringList LocalFilesOf(const QMimeData& data);
// Image data carried as such (a picture copied in a browser or a chat), encoded as PNG; empty
// when there is none.
Bytes PastedImageOf(const QMimeData& data);

struct FittedPicture {
    Bytes bytes;
    QSize size;           // of the picture sent
    bool remade = false;  // made smaller: fewer pixels (size tells) or JPEG
};

// The picture as it is when the service accepts it, else made smaller (fewer pixels, or JPEG);
// nothing when the bytes are no readable picture.
std::optional<FittedPicture> FitForService(const Bytes& encoded);

}  // namespace vt
