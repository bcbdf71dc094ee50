/*
 * Creates the main window's controls, each at its design position and visibility, and returns
 * pointers to them in one struct. Place builds every visible or hidden widget, and the
 * storage-only texts, the timer and the file dialog are created directly. Each object gets a Qt
 * parent, so the window's tree owns them all and the returned struct owns nothing. Most controls
 * sit under the frame; the progress bar sits directly under the window.
 */
#include "app/main_window_layout.h"

namespace vt {
namespace {

// Creates a control of type T under `parent` with its design name, place and visibility.
template <typename T, typename... Args>
T* Place(QWidget* parent, const char* name, QRect place, bool visible, Args&&... args) {
    // The forwarded arguments come first and the parent last, which matches Qt constructors such
    // as QPushButton(text, parent); with no arguments only the parent is passed.
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::fromUtf8(name));
    // The geometry is in the parent's coordinates: the capture button at (20, 13) in the button
    // frame, which sits at (8, 49) in the frame, lies at (28, 62) in the frame.
    control->setGeometry(place);
    // Hidden controls are marked explicitly hidden, so showing the window never shows them.
    control->setVisible(visible);
    return control;
}

QString Caption(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

MainWindowControls BuildMainWindowControls(QWidget* window) {
    // Value-initialised, so every pointer starts null until it is assigned below.
    MainWindowControls c{};
    c.frame = Place<QGroupBox>(window, "分组框1", {0, 0, 680, 296}, true);
    c.buttonFrame = Place<QGroupBox>(c.frame, "分组框3", {8, 49, 302, 56}, true);
    c.captureButton =
        Place<QPushButton>(c.buttonFrame, "按钮3", {20, 13, 65, 35}, true, Caption("截图(F4)"));
    c.saveButton =
        Place<QPushButton>(c.buttonFrame, "按钮4", {120, 13, 65, 35}, true, Caption("保存结果"));
    c.clearButton =
        Place<QPushButton>(c.buttonFrame, "按钮5", {224, 13, 65, 35}, true, Caption("清除"));
    c.loadImageButton =
        Place<QPushButton>(c.buttonFrame, "按钮1", {14, 107, 66, 36}, false, Caption("载入图片"));
    c.recogniseUrlButton =
        Place<QPushButton>(c.buttonFrame, "按钮2", {129, 115, 66, 36}, false, Caption("开始识别"));

    c.resultBox = Place<QPlainTextEdit>(c.frame, "编辑框1", {4, 115, 320, 128}, true);
    c.resultBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.resultBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.resultBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Text that needs no shaping (Latin, Chinese) skips it: a long answer is laid out in half
    // the time.
    QFont resultFont = c.resultBox->font();
    resultFont.setStyleStrategy(QFont::PreferNoShaping);
    c.resultBox->setFont(resultFont);

    c.picture = Place<PictureBox>(c.frame, "图片框1", {331, 16, 344, 248}, true);
    c.compress = Place<QCheckBox>(c.frame, "选择框1", {234, 23, 69, 16}, true, Caption("压缩图片"));
    // The initial switch states are set here; the saved switches in the settings file are applied
    // elsewhere.
    c.compress->setChecked(true);
    c.hideWhileCapturing =
        Place<QCheckBox>(c.frame, "截图", {218, 244, 104, 24}, true, Caption("截图并隐藏窗口"));
    c.hideWhileCapturing->setChecked(true);
    c.viewLink =
        Place<HyperlinkLabel>(c.frame, "超级链接框1", {128, 18, 64, 24}, true, Caption("查看截图"));
    c.interface1 =
        Place<QRadioButton>(c.frame, "单选框1", {31, 19, 56, 24}, true, Caption("接口1"));
    // Both radio buttons share the frame as parent, so Qt's default auto-exclusivity keeps the
    // hidden second one unchecked.
    c.interface1->setChecked(true);
    c.interface2 =
        Place<QRadioButton>(c.frame, "单选框2", {57, 43, 56, 24}, false, Caption("接口2"));
    // A transparent label: no background of its own.
    c.statusLabel = Place<QLabel>(c.frame, "透明标签1", {43, 240, 160, 32}, true, Caption("澄溪"));
    c.statusLabel->setAutoFillBackground(false);
    c.statusLabel->setAttribute(Qt::WA_TranslucentBackground);
    c.statusLabel->setWordWrap(true);
    c.hotKeyLabel =
        Place<QLabel>(c.frame, "标签2", {12, 307, 56, 24}, false, Caption("图片地址："));
    // Not created through Place: these objects get only a name and a parent, with no geometry or
    // visibility. Those under the picture box are deleted with it.
    c.url = new StoredText("url", c.frame);
    c.update = new StoredText("更新", c.frame);
    c.tokenAnswer = new StoredText("返回数据", c.frame);
    c.recognitionAnswer = new StoredText("返回验证", c.picture);
    c.todayStamp = new StoredText("当前", c.picture);
    c.storedStamp = new StoredText("配置", c.picture);
    c.cacheAge = new StoredText("输出", c.picture);

    // Parented to the window rather than the frame, and 688 wide, so it is not clipped to the
    // frame's 680-pixel width.
    c.progress = Place<QProgressBar>(window, "进度条1", {2, 267, 688, 24}, true);
    c.progress->setRange(0, 100);
    c.progress->setValue(0);
    // It starts empty on a 0 to 100 scale, with no percentage text.
    c.progress->setTextVisible(false);

    // Owned by the frame; no interval is set and the timer is not started here.
    c.timer = new QTimer(c.frame);
    c.timer->setObjectName(QString::fromUtf8("时钟1"));
    c.fileDialog = new OpenFileDialog(c.frame);
    c.fileDialog->setObjectName(QString::fromUtf8("通用对话框1"));
    return c;
}

}  // namespace vt
