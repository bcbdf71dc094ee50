// The clipboard held for a text still to come, as a capture's confirmation takes it: until the
// text arrives it offers what it held before, in every form; the text then goes to whoever
// pastes, without the clipboard being taken again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "platform/qt/clipboard_qt.h"
#include "platform/qt/held_clipboard.h"

namespace vt::test {
namespace {

const QString kPng = QStringLiteral("image/png");

bool IsHeld() {
    return qobject_cast<const HeldClipboard*>(QApplication::clipboard()->mimeData()) != nullptr;
}

// Another program's content: a text and a picture's bytes.
void PutUsersContent() {
    auto* data = new QMimeData;
    data->setText(QStringLiteral("the user's text"));
    data->setData(kPng, QByteArray("\x89PNG bytes", 10));
    QApplication::clipboard()->setMimeData(data);
}

TEST(HeldClipboardTest, OffersWhatItHeldUntilTheTextComes) {
    PutUsersContent();
    QtClipboard clipboard;
    clipboard.HoldForText();
    ASSERT_TRUE(IsHeld());
    const QMimeData* held = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(held->formats().contains(kPng));
    EXPECT_TRUE(held->formats().contains(QStringLiteral("text/plain;charset=utf-8")));
    EXPECT_EQ(held->data(kPng), QByteArray("\x89PNG bytes", 10));
    EXPECT_EQ(clipboard.GetText(), Text("the user's text"));

    // The text takes the held clipboard's place: the clipboard is not taken again.
    clipboard.SetText(Text("recognised"));
    ASSERT_TRUE(IsHeld());
    EXPECT_EQ(clipboard.GetText(), Text("recognised"));
    EXPECT_EQ(held->data(QStringLiteral("text/plain;charset=utf-8")), QByteArray("recognised"));
    EXPECT_TRUE(held->data(kPng).isEmpty());
    clipboard.SetText(Text("changed"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("changed"));
}

TEST(HeldClipboardTest, NothingHeldBeforeIsOfferedAsAnEmptyText) {
    QApplication::clipboard()->clear();
    QtClipboard clipboard;
    clipboard.HoldForText();
    ASSERT_TRUE(IsHeld());
    EXPECT_EQ(clipboard.GetText(), Text());
    EXPECT_TRUE(clipboard.GetDib().empty());
}

}  // namespace
}  // namespace vt::test
