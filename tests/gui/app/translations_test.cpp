// Qt's own texts (standard buttons, the file dialog) read Chinese once the program has installed
// Qt's Chinese translations.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/chinese_translations.h"

namespace vt::test {
namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

TEST(ChineseQtTranslations, MessageBoxAndFileDialogReadChinese) {
    // Installs the translations into the running application. The ASSERT ends the test when they
    // cannot be loaded.
    ASSERT_TRUE(InstallChineseQtTranslations(*QCoreApplication::instance()))
        << "Qt's Chinese translations are missing (qt6-translations-l10n)";

    QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), Utf8("确定"));

    QFileDialog dialog;
    // With the native dialog off, Qt builds its own widgets, so the button box and labels exist to
    // be inspected.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // startsWith accepts anything that follows the translated word.
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().startsWith(Utf8("打开")));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().startsWith(Utf8("取消")));
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    // The English label must be absent. On failure, every label text is printed.
    EXPECT_FALSE(labels.contains("Look in:")) << labels.join(", ").toStdString();
}

}  // namespace
}  // namespace vt::test
