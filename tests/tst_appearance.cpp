#include "app/controls/PaletteColours.h"
#include "app/Pictures.h"
#include "app/Unit2.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/WindowSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// How the windows look on the desktop's palette, as painted: run at 100 % and at 200 %
// (CTest sets QT_SCALE_FACTOR). With VARNEX_SCREENSHOTS set to a folder, every picture the
// suite reads is saved there to be looked at.
namespace {

// A dark theme as qt6ct's "darker" scheme and most dark desktops give it: the link colour
// reaches only about 3:1 on the window.
QPalette darkerScheme()
{
    QPalette dark;
    const auto set = [&dark](QPalette::ColorRole role, const char* colour) { dark.setColor(role, QColor(colour)); };
    set(QPalette::Window, "#353535");
    set(QPalette::WindowText, "#ffffff");
    set(QPalette::Base, "#2a2a2a");
    set(QPalette::AlternateBase, "#424242");
    set(QPalette::Text, "#ffffff");
    set(QPalette::Button, "#353535");
    set(QPalette::ButtonText, "#ffffff");
    set(QPalette::BrightText, "#ff0000");
    set(QPalette::Highlight, "#2a82da");
    set(QPalette::HighlightedText, "#000000");
    set(QPalette::Link, "#2a82da");
    set(QPalette::ToolTipBase, "#353535");
    set(QPalette::ToolTipText, "#ffffff");
    set(QPalette::PlaceholderText, "#a0a0a0");
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor("#808080"));
    return dark;
}

// A near-black theme that leaves the link colour at Qt's default blue (1.6:1 on its window):
// what the program derives must still be readable.
QPalette nearBlackWithDefaultLink()
{
    QPalette dark = darkerScheme();
    dark.setColor(QPalette::Window, QColor("#1e1e1e"));
    dark.setColor(QPalette::Button, QColor("#1e1e1e"));
    dark.setColor(QPalette::Base, QColor("#121212"));
    dark.setColor(QPalette::Text, QColor("#c8c8c8"));
    dark.setColor(QPalette::Link, QColor(0, 0, 255));
    dark.setColor(QPalette::Highlight, QColor("#3d5a80"));
    return dark;
}

void addPaletteRows()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
    QTest::newRow("near-black, blue link") << u"near-black"_s;
}

QPalette paletteNamed(const QString& scheme)
{
    if (scheme == u"dark"_s)
        return darkerScheme();
    if (scheme == u"near-black"_s)
        return nearBlackWithDefaultLink();
    return QApplication::style()->standardPalette();
}

void keepForLooking(const QImage& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("VARNEX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',');
    shot.save(u"%1/%2-%3-%4@%5.png"_s.arg(folder, QString::fromLatin1(QTest::currentTestFunction()), tag, name,
                                          QString::number(shot.devicePixelRatio())));
}

// A part of a painted window, in the window's own coordinates, in the shot's pixels; a push
// button without its frame and the rim of its face.
QImage part(const QImage& shot, const QWidget* window, const QWidget* control)
{
    const qreal ratio = shot.devicePixelRatio();
    QRect logical(control->mapTo(window, QPoint(0, 0)), control->size());
    if (qobject_cast<const QPushButton*>(control))
        logical.adjust(4, 4, -4, -4);
    const QRect pixels(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                       QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    return shot.copy(pixels).convertToFormat(QImage::Format_RGB32);
}

QRgb mostCommonColour(const QImage& image)
{
    QHash<QRgb, int> seen;
    QRgb common = 0;
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            if (++seen[pixel] > most) {
                most = seen[pixel];
                common = pixel;
            }
        }
    return common;
}

// The text's own colour is the pixel that stands out most from the background: at least one
// pixel of a stem is fully covered.
struct PaintedText {
    QColor background;
    QColor ink;
    double contrast() const { return contrastRatio(background, ink); }
};

PaintedText paintedText(const QImage& image)
{
    PaintedText found{QColor(mostCommonColour(image)), QColor(mostCommonColour(image))};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            if (contrastRatio(pixel, found.background) > found.contrast())
                found.ink = pixel;
        }
    return found;
}

struct PaletteScope {
    explicit PaletteScope(const QPalette& palette) : saved_(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(saved_); }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    QPalette saved_;
};

// A real message box, opened by `open` and answered from a timer once it shows.
struct ShownBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QPixmap picture;
    QFont font;
    QImage painted;
};

std::optional<ShownBox> whileTheBoxShows(const std::function<void()>& open)
{
    std::optional<ShownBox> shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            shown = ShownBox{box->icon(), box->iconPixmap(), box->font(), box->grab().toImage()};
            box->buttons().constFirst()->click();
            return;
        }
    });
    poll.start();
    open();
    return shown;
}

} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void textsAreReadableOnThePalette_data() { addPaletteRows(); }
    void textsAreReadableOnThePalette();
    void darkPaletteFollowsAtRunTime();
    void picturesStandOutOnADarkPalette_data();
    void picturesStandOutOnADarkPalette();

    void keyboardFocusShowsOnTheList_data();
    void keyboardFocusShowsOnTheList();

    void focusStandsOutThreeToOne_data();
    void focusStandsOutThreeToOne();

    void menuTipsAndOtherWindowsAreInTheWindowsFont();
    void messageBoxesAreSharpAndInTheWindowsFont_data();
    void messageBoxesAreSharpAndInTheWindowsFont();

private:
    qreal scale_ = 1.0;
};

void AppearanceTest::initTestCase()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    scale_ = factor.isEmpty() ? 1.0 : factor.toDouble();
}

// The main window and the about box, painted: every text reaches 4.5:1 against what is
// behind it; on a light palette the designed colours stay (pure blue, a white list), on a
// dark one the list is no white block in a dark window.
void AppearanceTest::textsAreReadableOnThePalette()
{
    QFETCH(QString, scheme);
    const PaletteScope palette(paletteNamed(scheme));
    const bool light = scheme == u"light"_s;
    WindowSession s;
    for (const char* name : {"Holiday.jpg", "Lake.jpg"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n\"Language\"=dword:00000000\r\n");
    const QImage window = s.form->grab().toImage();
    keepForLooking(window, u"window"_s);
    QCOMPARE(window.devicePixelRatio(), scale_);

    const WindowProbe probe = s.window();
    for (QWidget* control :
         {static_cast<QWidget*>(probe.control<QLabel>("Label1")),
          static_cast<QWidget*>(probe.control<QLabel>("Label2")), static_cast<QWidget*>(probe.infoList()->viewport()),
          static_cast<QWidget*>(probe.edit(2))}) {
        const PaintedText text = paintedText(part(window, s.form.get(), control));
        QVERIFY2(
            text.contrast() >= ReadableContrast,
            qPrintable(u"%1: %2 on %3 is %4:1"_s.arg(control->objectName(), text.ink.name(), text.background.name())
                           .arg(text.contrast())));
    }
    const QImage list = part(window, s.form.get(), probe.infoList()->viewport());
    const QColor listBackground(mostCommonColour(list));
    if (light)
        QCOMPARE(listBackground, QColor(Qt::white));
    else
        QCOMPARE(listBackground, paletteNamed(scheme).color(QPalette::Base));

    TForm2 about(InterfaceLanguage::English, s.form.get());
    about.ActivateForm();
    const QImage box = about.grab().toImage();
    keepForLooking(box, u"about"_s);
    for (const char* name : {"Label1", "Label2", "Label4", "Label7", "Button1"}) {
        const auto* control = about.findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY(control);
        const QImage painted = part(box, &about, control);
        const PaintedText text = paintedText(painted);
        QVERIFY2(
            text.contrast() >= ReadableContrast,
            qPrintable(u"%1: %2 on %3 is %4:1"_s.arg(QString::fromLatin1(name), text.ink.name(), text.background.name())
                           .arg(text.contrast())));
        // Pure blue, blended with the grey behind it only where edges are smoothed.
        if (light && (qstrcmp(name, "Label2") == 0 || qstrcmp(name, "Label7") == 0))
            QVERIFY2(std::abs(text.ink.red() - text.ink.green()) <= 2 && text.ink.red() < 128
                         && text.ink.blue() >= text.background.blue() - 2,
                     qPrintable(text.ink.name()));
    }
    if (light)
        return; // under the mouse the link takes the system's own colour, as designed
    about.ChangeColor1();
    const PaintedText hovered = paintedText(
        part(about.grab().toImage(), &about, about.findChild<QLabel*>(u"Label7"_s)));
    QVERIFY2(hovered.contrast() >= ReadableContrast, qPrintable(hovered.ink.name()));
}

// A desktop that switches to its dark theme while the program runs: the list and the link
// follow at once.
void AppearanceTest::darkPaletteFollowsAtRunTime()
{
    WindowSession s;
    s.env.createFile("Holiday.jpg");
    s.open("\"Ext\"=\"jpg\"\r\n");
    TForm2 about(InterfaceLanguage::English, s.form.get());
    const PaletteScope palette(darkerScheme());
    QCoreApplication::processEvents(); // the windows hear of it as the desktop tells them, by events

    const QImage list = part(s.form->grab().toImage(), s.form.get(), s.window().infoList()->viewport());
    QCOMPARE(QColor(mostCommonColour(list)), darkerScheme().color(QPalette::Base));
    const auto* link = about.findChild<QLabel*>(u"Label7"_s);
    const PaintedText text = paintedText(part(about.grab().toImage(), &about, link));
    QVERIFY2(text.contrast() >= ReadableContrast, qPrintable(QString::number(text.contrast())));
}

void AppearanceTest::picturesStandOutOnADarkPalette_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("button");
    for (const char* scheme : {"dark", "near-black"})
        for (const char* button : {"FolderButton", "RenameButton", "AboutButton", "CloseButton"})
            QTest::addRow("%s %s", scheme, button) << QString::fromLatin1(scheme) << QByteArray(button);
}

// A picture stays recognisable when at least four fifths of it stand apart from the button
// face (1.5:1, an edge one sees); the dark outlines of the light theme's pictures may melt,
// but the door of the light theme, dark grey for the most part, would vanish.
void AppearanceTest::picturesStandOutOnADarkPalette()
{
    QFETCH(QString, scheme);
    QFETCH(QByteArray, button);
    const PaletteScope palette(paletteNamed(scheme));
    WindowSession s;
    s.open();
    QToolButton* control = s.window().button(button.constData());
    const QColor face = control->palette().color(QPalette::Button);
    const QImage shown = control->icon().pixmap(control->iconSize(), scale_).toImage();
    keepForLooking(control->grab().toImage(), QString::fromLatin1(button));

    int opaque = 0;
    int standingOut = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (pixel.alpha() < 255)
                continue;
            ++opaque;
            if (contrastRatio(pixel, face) >= 1.5)
                ++standingOut;
        }
    QVERIFY(opaque > 0);
    const double share = double(standingOut) / opaque;
    QVERIFY2(share >= 0.8, qPrintable(u"%1 of the picture stands out"_s.arg(share)));
}

void AppearanceTest::keyboardFocusShowsOnTheList_data()
{
    QTest::addColumn<QByteArray>("way");
    QTest::addColumn<int>("current");
    QTest::newRow("Tab") << QByteArray("Tab") << 0;
    QTest::newRow("Shift+Tab") << QByteArray("Backtab") << 0;
    QTest::newRow("click on the third line") << QByteArray("third line") << 2;
    QTest::newRow("click below the lines") << QByteArray("below") << -1;
}

// Reached by the keyboard, the list marks its first line as current and shows the style's
// focus frame, which leaves with the focus; a click chooses the line under it, or none.
void AppearanceTest::keyboardFocusShowsOnTheList()
{
    QFETCH(QByteArray, way);
    QFETCH(int, current);
    WindowSession s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n");
    QVERIFY(s.window().showActive());
    InfoListBox* list = s.window().infoList();
    QWidget* viewport = list->viewport();
    if (way == "Tab") {
        s.window().separatorCheck()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (way == "Backtab") {
        s.window().edit(1)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    } else {
        const int y = way == "below" ? 4 * list->lineHeight() + 2 : 2 * list->lineHeight() + 2;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, y));
    }
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentLine(), current);

    const QImage focused = viewport->grab().toImage();
    keepForLooking(focused, u"focused"_s);
    if (current >= 0) {
        const qreal ratio = focused.devicePixelRatio();
        const QRect line(0, qRound(current * list->lineHeight() * ratio), qRound(viewport->width() * ratio),
                         qRound(list->lineHeight() * ratio));
        // The style's focus frame may tint the lines a little; the current one stays highlighted.
        const QColor shown(mostCommonColour(focused.copy(line)));
        const auto distance = [&shown](const QColor& to) {
            return std::hypot(shown.red() - to.red(), shown.green() - to.green(), shown.blue() - to.blue());
        };
        QVERIFY2(distance(list->palette().color(QPalette::Highlight))
                     < distance(list->viewport()->palette().color(QPalette::Base)),
                 qPrintable(shown.name()));
    }
    s.window().edit(2)->setFocus(Qt::TabFocusReason);
    const QImage unfocused = viewport->grab().toImage();
    QCOMPARE(list->currentLine(), current);
    if (way == "Tab" || way == "Backtab")
        QVERIFY2(focused != unfocused, "no focus frame shown");
}

void AppearanceTest::focusStandsOutThreeToOne_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("control");
    for (const char* scheme : {"light", "dark", "near-black"})
        for (const char* control : {"InfoList by Tab", "InfoList by a click", "Button1", "SeparatorCheck by Tab",
                                    "Edit2 by Tab", "ExtBox by Shift+Tab"})
            QTest::addRow("%s, %s", scheme, control) << QString::fromLatin1(scheme) << QByteArray(control);
}

// The pixels that show the focus change by at least 3:1 from the control's look without
// it, and enough of them to go round the control (a ring at least one pixel wide; round
// its text for the check box); the list stays white as designed (or the dark palette's
// base) with the focus.
void AppearanceTest::focusStandsOutThreeToOne()
{
    QFETCH(QString, scheme);
    QFETCH(QByteArray, control);
    const PaletteScope palette(paletteNamed(scheme));
    WindowSession s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n");
    QVERIFY(s.window().showActive());
    QWidget* shown = nullptr;
    std::function<void()> focus;
    std::function<void()> unfocus;
    std::unique_ptr<TForm2> about;
    if (control == "Button1") {
        about = std::make_unique<TForm2>(InterfaceLanguage::English, s.form.get());
        about->show();
        QApplication::setActiveWindow(about.get());
        QVERIFY(QTest::qWaitForWindowActive(about.get()));
        shown = about->findChild<QPushButton*>(u"Button1"_s);
        focus = [&] { about->ActivateForm(); };
        unfocus = [&] { shown->clearFocus(); };
    } else if (control == "SeparatorCheck by Tab") {
        QCheckBox* check = s.window().separatorCheck();
        shown = check;
        focus = [&] {
            s.window().edit(3)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        };
        unfocus = [&] { s.window().edit(2)->setFocus(Qt::TabFocusReason); };
    } else if (control == "Edit2 by Tab") {
        shown = s.window().edit(2);
        focus = [&] {
            s.window().extBox()->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            s.window().edit(2)->deselect(); // the selection of a Tab is no focus mark
        };
        unfocus = [&] { s.window().edit(3)->setFocus(Qt::TabFocusReason); };
    } else if (control == "ExtBox by Shift+Tab") {
        shown = s.window().extBox();
        focus = [&] {
            s.window().edit(2)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            s.window().extBox()->lineEdit()->deselect();
        };
        unfocus = [&] { s.window().edit(3)->setFocus(Qt::TabFocusReason); };
    } else {
        InfoListBox* list = s.window().infoList();
        shown = list->viewport();
        if (control == "InfoList by Tab")
            focus = [&] {
                s.window().separatorCheck()->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            };
        else
            focus = [list] {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 4 * list->lineHeight()));
            };
        unfocus = [&] { s.window().edit(2)->setFocus(Qt::TabFocusReason); };
    }
    QVERIFY(shown);
    unfocus();
    const QImage without = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    focus();
    QVERIFY(shown->hasFocus() || shown->parentWidget()->hasFocus());
    const QImage with = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    keepForLooking(with, u"focused"_s);
    keepForLooking(without, u"unfocused"_s);
    QCOMPARE(with.size(), without.size());
    QCOMPARE(with.devicePixelRatio(), scale_);

    int standingOut = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)) >= FocusContrast)
                ++standingOut;
    QSize around = shown->size();
    if (auto* check = qobject_cast<QCheckBox*>(shown))
        around = QSize(check->fontMetrics().horizontalAdvance(check->text()), check->fontMetrics().ascent());
    const int ring = qRound((2 * (around.width() + around.height()) - 4) * scale_);
    QVERIFY2(standingOut >= ring * scale_ * 0.9,
             qPrintable(u"%1 pixels stand out 3:1, a ring takes %2"_s.arg(standingOut).arg(ring)));
    if (control.startsWith("InfoList")) {
        const QColor base = scheme == u"light"_s ? QColor(Qt::white) : paletteNamed(scheme).color(QPalette::Base);
        QCOMPARE(QColor(mostCommonColour(with)), base);
    }
}

// What the window opens beside itself is a window of its own, which takes no font from it:
// the list's menu, the tips and any other window (a preview's, the folder browser) draw
// their texts in the window's font all the same, as the font machinery resolves it.
void AppearanceTest::menuTipsAndOtherWindowsAreInTheWindowsFont()
{
    QApplication::setFont(QFont()); // as a fresh program starts, before its window
    WindowSession s;
    s.env.createFile("a.jpg");
    s.open("\"Ext\"=\"jpg\"\r\n");
    QVERIFY(s.window().showActive());
    const QFontInfo designed(s.form->font());
    QCOMPARE(designed.pixelSize(), 11);

    const MenuSeen menu = useContextMenu([&] { openListMenu(s.window().infoList(), MenuOpening::MenuKey); });
    QVERIFY(menu.shown);
    QWidget otherWindow;
    for (const QFont& font : {menu.font, QToolTip::font(), otherWindow.font()}) {
        const QFontInfo shown(font);
        QCOMPARE(shown.family(), designed.family());
        QCOMPARE(shown.pixelSize(), designed.pixelSize());
    }
}

void AppearanceTest::messageBoxesAreSharpAndInTheWindowsFont_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("themeName");
    QTest::newRow("warning") << QByteArray("warning") << int(QMessageBox::Critical) << u"dialog-error"_s;
    QTest::newRow("confirmation") << QByteArray("confirm") << int(QMessageBox::Question) << u"dialog-question"_s;
    QTest::newRow("error display") << QByteArray("error") << int(QMessageBox::Critical) << u"dialog-error"_s;
}

// The box's picture is a rendering at the screen's pixel size (not Qt's 32-pixel bitmap
// blown up), its kind is kept, and its texts are in the window's font.
void AppearanceTest::messageBoxesAreSharpAndInTheWindowsFont()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, icon);
    QFETCH(QString, themeName);
    WindowSession s;
    s.open();
    QtDialogs dialogs(messageErrorPicture(), messageQuestionPicture());

    const std::optional<ShownBox> shown = whileTheBoxShows([&] {
        if (kind == "warning")
            dialogs.warning(s.form.get(), u"Warning"_s, u"Folder not found!"_s);
        else if (kind == "confirm")
            dialogs.confirm(s.form.get(), u"Confirmation"_s, u"Are you want to rename all jpg-files?"_s);
        else
            dialogs.error(s.form.get(), u"Failed to set data for 'Dir'"_s);
    });

    QVERIFY(shown);
    keepForLooking(shown->painted, QString::fromLatin1(kind));
    QCOMPARE(int(shown->icon), icon);
    QCOMPARE(shown->font.family(), s.form->font().family());
    QCOMPARE(shown->font.pixelSize(), s.form->font().pixelSize());
    const int logical = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    QCOMPARE(shown->picture.devicePixelRatio(), scale_);
    QCOMPARE(shown->picture.size(), QSize(logical, logical) * scale_);
    const QIcon own = icon == QMessageBox::Critical ? messageErrorPicture() : messageQuestionPicture();
    const QIcon expected = QIcon::fromTheme(themeName, own);
    QCOMPARE(shown->picture.toImage().convertToFormat(QImage::Format_ARGB32),
             expected.pixmap(QSize(logical, logical), scale_).toImage().convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
