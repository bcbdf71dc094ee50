// What the user copies: a real recognition job turns a service's answer (the HTTPS fixture)
// into the main window's result box, the clipboard and the saved file, every character kept.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTest>
#include <thread>

#include "app_fixture.h"
#include "platform/curl/curl_request_object.h"
#include "platform/script/sandboxed_script_engine.h"
#include "recognition/recognition_job.h"
#include "support/https_fixture.h"

namespace vt::test {
namespace {

class AnswerToUserTest : public AppFixture {
  protected:
    // Runs an image-mode job whose answer holds `lines` (raw bytes inside the JSON strings).
    void RecogniseLines(const std::vector<std::string>& lines) {
        std::string answer = R"({"words_result":[)";
        for (size_t i = 0; i < lines.size(); ++i) {
            answer += (i ? R"(,{"words":")" : R"({"words":")") + lines[i] + "\"}";
        }
        fixture.Reply("/rest/2.0/ocr/v1/accurate_basic", {200, {}, answer + "]}"});
        CurlSettings settings;
        settings.extraCaFile = SharedTestCertificates().CaFile();
        CurlRequestObjectFactory requestObjects(settings);
        WorkerContext context;
        context.window = &window->WorkerServices();
        context.values = &values;
        context.requestObjects = &requestObjects;
        context.scriptEngines = SandboxedScriptEngines();
        context.service = {"https", "127.0.0.1", fixture.Port()};
        values.imageBytes.Set(Bytes(16, 1));
        bool done = false;
        std::thread job([&] {
            RecognitionJob(context, kImageMode);
            done = true;
        });
        while (!QTest::qWaitFor([&] { return done; }, 10)) {
        }
        job.join();
        QApplication::processEvents();
    }

    // The content of the one result file that the save command writes.
    QByteArray Saved() {
        window->SaveCommand();
        const QStringList files = QDir(directory.path()).entryList({"*.txt"}, QDir::Files);
        if (files.size() != 1) return {};
        QFile file(directory.filePath(files.front()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HttpsFixture fixture;
};

// Characters beyond code page 936 (accented Latin letters, symbols, a CJK Extension B character,
// an emoji) reach the box, the clipboard and the saved file unchanged; Chinese as well.
TEST_F(AnswerToUserTest, EveryCharacterReachesTheBoxTheClipboardAndTheFile) {
    const std::vector<std::string> lines = {"© ® ² µ » É Ü ß ä ï ñ ö • ™ ✓", "识别结果",
                                            "é à ü ç 𠀀 😀 한글"};
    RecogniseLines(lines);
    const std::string expected = lines[0] + lines[1] + lines[2];
    EXPECT_EQ(window->Controls().resultBox->toPlainText().toStdString(), expected);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    EXPECT_EQ(Saved().toStdString(), expected + "\r\n");
}

// Invalid UTF-8 in an answer still gives a bounded result with a mark where the bytes were.
TEST_F(AnswerToUserTest, InvalidUtf8BecomesQuestionMarks) {
    RecogniseLines(
        {"a\xFF\xFE"
         "b",
         "\xED\xA0\x80"
         "c\xF0\x9F"});
    EXPECT_EQ(window->Controls().resultBox->toPlainText(), QString("a??b?c?"));
    EXPECT_EQ(QApplication::clipboard()->text(), QString("a??b?c?"));
}

}  // namespace
}  // namespace vt::test
