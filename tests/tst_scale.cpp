/*
 * Checks that the windows look right at the single screen scale the process was started with. The
 * scale is read from the environment once, confirmed against a real window, and then used by the
 * later tests to work out their expected sizes. Icons and the about photograph are judged in
 * device pixels, while texts are measured in logical pixels against the widths of their controls.
 * One test does not depend on the scale: it renders the drawings again and compares them with the
 * stored renderings.
 */
#include "app/Pictures.h"
#include "app/Unit2.h"
#include "tests/support/BuildTools.h"
#include "tests/support/WindowSession.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Run once per screen scale: CTest sets QT_SCALE_FACTOR to 1, 1.25, 1.5 and 2.
class ScaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before the others, and a failure in it ends the run, so no later
    // test works with a scale the windows do not have.
    void initTestCase();

    void picturesAreDrawnForTheScreenScale_data();
    void picturesAreDrawnForTheScreenScale();
    void aboutPhotographIsSharpAtTheScreenScale();
    void renderingsMatchTheirDrawings_data();
    void renderingsMatchTheirDrawings();
    void designedTextsFitTheirControls_data();
    void designedTextsFitTheirControls();

private:
    // Device pixels per logical pixel. Set once in initTestCase and only read afterwards.
    qreal scale_ = 1.0;
};

void ScaleTest::initTestCase()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    // Text that is not a number becomes 0, which cannot match the window's ratio below, so it
    // stops the run instead of passing as 100 %.
    scale_ = factor.isEmpty() ? 1.0 : factor.toDouble();
    WindowSession s;
    s.open();
    // Asks the window itself, because a factor that was ignored or rounded, 1 in place of 1.25 for
    // instance, would leave every later expectation wrong.
    QVERIFY2(qFuzzyCompare(s.form->devicePixelRatioF(), scale_),
             qPrintable(QString::number(s.form->devicePixelRatioF())));
}

void ScaleTest::picturesAreDrawnForTheScreenScale_data()
{
    QTest::addColumn<QByteArray>("control"); // a picture button, or the window for its icon
    QTest::addColumn<QString>("picture");
    QTest::newRow("FolderButton") << QByteArray("FolderButton") << "FolderButton";
    QTest::newRow("RenameButton") << QByteArray("RenameButton") << "RenameButton";
    QTest::newRow("AboutButton") << QByteArray("AboutButton") << "AboutButton";
    QTest::newRow("CloseButton") << QByteArray("CloseButton") << "CloseButton";
    // An empty control name stands for the main window. "Varnex" as the picture also switches the
    // expected file to the program icon's path.
    QTest::newRow("main window icon") << QByteArray() << "Varnex";
    QTest::newRow("about box icon") << QByteArray("Form2") << "Varnex";
}

// What the window paints is the drawing rendered at the screen's pixel size, never a
// 32-pixel bitmap stretched; the pictures keep their 32x32 logical size.
void ScaleTest::picturesAreDrawnForTheScreenScale()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, picture);
    WindowSession s;
    s.open();
    TForm2 about(InterfaceLanguage::English, s.form.get());
    // The main window's icon is the starting value, so the row with the empty control name needs
    // no branch of its own.
    QIcon icon = s.form->windowIcon();
    if (control == "Form2") {
        icon = about.windowIcon();
    } else if (!control.isEmpty()) {
        QToolButton* button = s.window().button(control.constData());
        QCOMPARE(button->iconSize(), QSize(32, 32));
        icon = button->icon();
    }
    // 32 * 1.25 gives 40, 32 * 1.5 gives 48 and 32 * 2 gives 64. Rounding keeps a product just
    // below a whole number from losing a pixel.
    const int pixels = static_cast<int>(std::lround(32 * scale_));

    // The size passed is logical and the ratio is separate. The pixmap's size() is in device
    // pixels, so at 1.25 a 32x32 request has to come back as 40x40.
    const QPixmap shown = icon.pixmap(QSize(32, 32), scale_);

    QCOMPARE(shown.size(), QSize(pixels, pixels));
    const QImage drawn(picture == u"Varnex"_s ? programIconPath(pixels) : designedPicturePath(picture, pixels));
    // A path that yields no image would otherwise show up as a confusing picture difference.
    QVERIFY(!drawn.isNull());
    // Both sides are brought to one format first, since images of different formats do not compare
    // equal even when they look the same.
    QImage painted = shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // QCOMPARE on images also compares their device pixel ratios. The file is loaded with ratio 1,
    // so the painted copy must have it too.
    painted.setDevicePixelRatio(1.0);
    QCOMPARE(painted, drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void ScaleTest::aboutPhotographIsSharpAtTheScreenScale()
{
    TestEnvironment env;
    TForm2 about(InterfaceLanguage::English, nullptr);
    auto* image = about.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(8, 24, 73, 97));
    // The pixmap's size is in device pixels, while the label's geometry above is in logical ones.
    const QSize source = image->pixmap().size();
    QCOMPARE(source, scale_ > 1.0 ? QSize(150, 210) : QSize(75, 105));
    // The source must cover the label in device pixels, so it is never enlarged. At 1.5 the label
    // needs 109.5 x 145.5 and at 2 it needs 146 x 194, both within 150x210; at 1 the 75x105 source
    // covers 73x97.
    QVERIFY(source.width() >= 73 * scale_ && source.height() >= 97 * scale_);
}

void ScaleTest::renderingsMatchTheirDrawings_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("pixels");
    // Names as QString: g++ -O3 takes the end of a list of C strings for a null argument.
    for (const QString& picture : {u"FolderButton"_s, u"RenameButton"_s, u"AboutButton"_s, u"CloseButton"_s,
                                   u"CloseButton-dark"_s})
        for (const int pixels : DesignedPictureSizes)
            QTest::addRow("%s %d px", qPrintable(picture), pixels) << picture << pixels;
    // The message pictures have their own list of sizes, separate from the one the buttons use.
    for (const QString& picture : {u"MessageError"_s, u"MessageQuestion"_s})
        for (const int pixels : MessagePictureSizes)
            QTest::addRow("%s %d px", qPrintable(picture), pixels) << picture << pixels;
    // 40 pixels is what a 32-pixel icon takes at a scale of 1.25.
    QTest::newRow("Varnex 40 px") << u"Varnex"_s << 40;
}

// The renderings are committed so that building needs no renderer; rendering them again
// must give the same pictures, so an edited drawing cannot ship with stale renderings.
void ScaleTest::renderingsMatchTheirDrawings()
{
    QFETCH(QString, picture);
    QFETCH(int, pixels);
    // Neither the drawings nor the sizes in the rows depend on scale_, so repeating this at the
    // other scales would test nothing new.
    if (!qFuzzyCompare(scale_, 1.0))
        QSKIP("checked once, at 100 %");
    QTemporaryDir folder;
    const QString fresh = folder.filePath(u"fresh.png"_s);
    const QString size = QString::number(pixels);
    // Width and height are both given, so the result is meant to be square. The source folder
    // macro must expand to a string literal, because it is joined to the next literal at compile
    // time.
    const ToolRun render = runTool(
        u"rsvg-convert"_s, {u"-w"_s, size, u"-h"_s, size,
                            QStringLiteral(VARNEX_SOURCE_DIR "/resources/") + picture + u".svg"_s, u"-o"_s, fresh});
    QVERIFY2(render.exitCode == 0, qPrintable(render.output));
    // Both pictures go through the same conversion, so the loop below compares like with like. An
    // image that failed to load stays null and fails the size checks.
    const QImage drawn = QImage(fresh).convertToFormat(QImage::Format_ARGB32);
    const QImage committed = QImage(designedPicturePath(picture, pixels)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(committed.size(), QSize(pixels, pixels));
    // The loop reads both images with the same coordinates, and pixel() is only valid inside an
    // image, so the sizes must agree first.
    QCOMPARE(drawn.size(), committed.size());
    int largest = 0; // a renderer's rounding may differ by a shade, an edited drawing by far more
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = committed.pixel(x, y);
            // Keeps the worst difference of any channel at any pixel. Red 200 against 206 with
            // alpha 255 against 252 gives 6, which passes; a single channel off by 9 anywhere
            // fails the picture.
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    QVERIFY2(largest <= 8, qPrintable(u"differs by %1; render it again (resources/README.md)"_s.arg(largest)));
}

void ScaleTest::designedTextsFitTheirControls_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Russian") << 1;
}

// The widths are the designed ones at every scale; the texts that fit them at 100 % must
// fit them at any other scale too.
void ScaleTest::designedTextsFitTheirControls()
{
    QFETCH(int, language);
    WindowSession s;
    // The number supplies the last of eight digits, so 1 becomes dword:00000001. This holds only
    // for single-digit languages.
    s.open("\"Language\"=dword:0000000" + QByteArray::number(language) + "\r\n");
    const WindowProbe window = s.window();
    // "besides" is the width the control spends on anything other than its text. An exact fit
    // counts as fitting, and the warning gives the measured numbers that a bare failed check would
    // not show.
    const auto fits = [](const QWidget* control, const QString& text, int besides) {
        const int needed = control->fontMetrics().horizontalAdvance(text) + besides;
        if (needed > control->width())
            qWarning("%s needs %d of %d pixels for \"%s\"", qPrintable(control->objectName()), needed, control->width(),
                     qPrintable(text));
        return needed <= control->width();
    };
    for (const char* name : {"Label1", "Label2"}) {
        const auto* label = window.control<QLabel>(name);
        QVERIFY(fits(label, label->text(), 0));
    }
    for (const char* name : {"RusPanel", "EngPanel"}) {
        const PanelButton* panel = window.panel(name);
        // The frame takes its width on both the left and the right side.
        QVERIFY(fits(panel, panel->text(), 2 * panel->frameWidth()));
    }
    const QCheckBox* check = window.separatorCheck();
    // The text of a check box starts after the box and a gap, and both widths depend on the style
    // in use, so the style is asked for them.
    const int indicator = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check)
                          + check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check);
    QVERIFY(fits(check, check->text(), indicator));

    // The about box gets its language from the same number that was written to the store for the
    // main window.
    TForm2 about(languageOfStoredNumber(language), nullptr);
    about.ActivateForm();
    const auto* close = about.findChild<QPushButton*>(QStringLiteral("Button1"));
    QVERIFY(fits(close, close->text(), 8));
    for (const char* name : {"Label1", "Label2", "Label4", "Label7"}) {
        const auto* label = about.findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY(fits(label, label->text(), 0));
    }
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included here, after the
// class.
QTEST_MAIN(ScaleTest)
#include "tst_scale.moc"
