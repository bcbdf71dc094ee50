/*
 * Draws lines of text with Qt into an image, turns images into PNG, JPEG or the BMP built by Bmp,
 * and scores recognised text. RenderText fills a TextScene and hands it to RenderScene, which
 * first makes sure a QGuiApplication exists. CharacterAccuracy joins both line lists into UTF-32
 * with ToUcs4 and divides their EditDistance by the expected length. WordsOf pulls the words out
 * of a JSON answer and records gtest failures when its shape is off.
 */
#include "service/text_images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>

#include "service/test_images.h"

namespace vt::ocrd::test {
namespace {

// Fonts need a GUI application; the offscreen platform needs no display.
void EnsureGuiApplication() {
    // Qt allows one application object, so an existing one, from this call or an earlier one, is
    // reused.
    if (QGuiApplication::instance() != nullptr) return;
    // A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because the application keeps referring to argc and argv after
    // construction.
    static int argc = 1;
    static char name[] = "service_server_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives until the process ends
}

std::u32string ToUcs4(const std::vector<std::string>& lines) {
    QStringList joined;
    for (const auto& line : lines) joined << QString::fromStdString(line);
    // Line breaks count as characters, and UCS-4 makes each Unicode character one element.
    QList<uint> ucs4 = joined.join('\n').toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

}  // namespace

std::size_t EditDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    // previous starts as the distances from an empty prefix of a: j insertions for the first j
    // characters of b.
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        // After the swap previous is the row for i, which is why the result, even for an empty a,
        // is read from previous.
        std::swap(previous, current);
    }
    // For example, "ab" to "b" gives 1, and an empty a gives b.size().
    return previous[b.size()];
}

QImage RenderText(const std::vector<std::string>& lines, int pixelSize, QRgb ink, QRgb paper) {
    TextScene scene;
    scene.lines = lines;
    scene.pixelSize = pixelSize;
    scene.ink = ink;
    scene.paper = scene.paperEnd = paper;
    return RenderScene(scene);
}

QImage RenderScene(const TextScene& scene) {
    EnsureGuiApplication();
    QFont font(scene.family);
    font.setPixelSize(scene.pixelSize);
    QFontMetrics metrics(font);
    int width = 0;
    for (const auto& line : scene.lines) {
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
    }
    int margin = scene.margin < 0 ? scene.pixelSize : scene.margin;
    // The step is truncated: size 15 at spacing 1.5 steps 22 pixels.
    int lineStep = static_cast<int>(scene.pixelSize * scene.lineSpacing);
    int lines = static_cast<int>(scene.lines.size());
    // The last line starts (lines - 1) steps down and needs the font's full height below that
    // point.
    QImage image(width + 2 * margin, (lines - 1) * lineStep + metrics.height() + 2 * margin,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, image.width(), 0);
    ground.setColorAt(0, QColor::fromRgb(scene.paper));
    ground.setColorAt(1, QColor::fromRgb(scene.paperEnd));
    painter.fillRect(image.rect(), ground);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(scene.ink));
    for (int i = 0; i < lines; ++i) {
        // drawText takes the baseline, so adding the ascent puts each line's top at the margin
        // plus its step.
        painter.drawText(margin, margin + i * lineStep + metrics.ascent(),
                         QString::fromStdString(scene.lines[static_cast<std::size_t>(i)]));
    }
    return image;
}

Bytes Encode(const QImage& image, Encoding encoding) {
    if (encoding == Encoding::CaptureBmp) {
        std::vector<std::uint32_t> rgb;
        for (int y = 0; y < image.height(); ++y) {
            // Drops the alpha byte, leaving 0xRRGGBB as Bmp expects.
            for (int x = 0; x < image.width(); ++x) rgb.push_back(image.pixel(x, y) & 0xFFFFFF);
        }
        return Bmp(BmpLayout::Rgb32, image.width(), image.height(), rgb);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // No quality argument is passed, so Qt's default quality applies.
    image.save(&buffer, encoding == Encoding::Png ? "PNG" : "JPEG");
    return Bytes(bytes.begin(), bytes.end());
}

double CharacterAccuracy(const std::vector<std::string>& expected,
                         const std::vector<std::string>& got) {
    std::u32string want = ToUcs4(expected);
    // The max guards against dividing by zero for empty expected text; with "ab" expected and "ac"
    // read, the result is 1 - 1/2 = 0.5, and many extra characters can push it below 0.
    return 1.0 - static_cast<double>(EditDistance(want, ToUcs4(got))) /
                     static_cast<double>(std::max<std::size_t>(want.size(), 1));
}

std::vector<std::string> WordsOf(const std::string& answer) {
    QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
    QJsonArray results = object.value("words_result").toArray();
    // Malformed JSON gives an empty object, so this check fails and the word list comes back
    // empty.
    EXPECT_TRUE(object.value("log_id").isDouble()) << answer;
    // Using -1 for a missing count means it can never equal an array size.
    EXPECT_EQ(object.value("words_result_num").toInt(-1), results.size()) << answer;
    std::vector<std::string> words;
    for (const auto& result : results) {
        words.push_back(result.toObject().value("words").toString().toStdString());
    }
    return words;
}

}  // namespace vt::ocrd::test
