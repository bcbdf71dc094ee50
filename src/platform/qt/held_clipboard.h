#pragma once
// The clipboard's content while the program holds the clipboard for a text still to come: what
// the clipboard held before, until the text is given. Data is handed over when a
// program pastes, so the content may change after the clipboard was taken.

#include <QMap>
#include <QMimeData>
#include <optional>

namespace vt {

class HeldClipboard final : public QMimeData {
    Q_OBJECT
  public:
    // A copy of every form of `before` (none when null) that holds data, bounded in size: forms
    // beyond kMaxCopiedBytes in all are left out.
    explicit HeldClipboard(const QMimeData* before);

    // From now on the clipboard offers this text, and nothing of what it held before.
    void SetText(const QString& text);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    static constexpr qsizetype kMaxCopiedBytes = qsizetype{64} << 20;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    QStringList offered_;  // the forms offered when the clipboard was taken
    QMap<QString, QByteArray> before_;
    std::optional<QString> text_;
};

}  // namespace vt
