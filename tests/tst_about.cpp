/*
 * Exercises the about box, TForm2, either built alone without a parent or opened from the main
 * window's AboutButton. In the second case the checks run inside the box's modal loop:
 * whileAboutBoxIsOpen queues them before the click, since the click returns only when the box has
 * closed. Most checks of the scrolling text call MoveText by hand, so that positions follow from a
 * count of ticks and not from time. The JPEG decoder is also fed the real picture and damaged
 * copies of it, and the box is opened with pictures that cannot be decoded.
 */
#include "BuildInfo.h"
#include "app/Unit2.h"
#include "platform/JpegDecoder.h"
#include "tests/support/BrokenDesktopOpener.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UrlRecorder.h"
#include "tests/support/WindowProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Searches all descendants of the box, so a label inside Panel1 is found as well as a direct
// child. A control of another type than T counts as missing. A missing control ends the whole run,
// so callers use the result without a null check.
template <typename T = QWidget> T* part(const QWidget& box, const char* name)
{
    T* found = box.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}

// Turns a number into a designed name: 7 gives "Label7". The name stays in a local array while
// part reads it through a plain pointer.
QLabel* label(const QWidget& box, int number)
{
    const QByteArray name = "Label" + QByteArray::number(number);
    return part<QLabel>(box, name.constData());
}

// Gives the y of Label2 to Label6 within their parent, so index i belongs to label i + 2. Label7
// is left out because it does not scroll.
QList<int> scrollingTops(const QWidget& box)
{
    QList<int> tops;
    for (int number = 2; number <= 6; ++number)
        tops << label(box, number)->y();
    return tops;
}

// Label2 to Label6 start 14 pixels apart. These are the tops at tick 0 and again after a full
// cycle of 79 ticks.
const QList<int> designedTops = {14, 28, 42, 56, 70};

// Reads the palette role a QLabel paints its plain text with, for the widget's current state.
QColor textColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// Reads the picture from the source tree, so the result does not depend on the working directory.
// Failing to open it ends the run, so that no test takes an unreadable file for a damaged picture.
QByteArray picture()
{
    QFile file(QStringLiteral(VARNEX_SOURCE_DIR "/resources/about.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the about picture");
    return file.readAll();
}

// The main window as the user starts it.
struct MainWindow {
    // The order of the members matters. The environment comes first so that the form reads the
    // private store, and goes last so that the store outlives the form.
    TestEnvironment env;
    // Declared before the form, which is given its address, and therefore destroyed after it.
    ScriptedDialogs dialogs;
    TForm1 form{&dialogs};
    MainWindow() { form.show(); }
};

// Clicks the main window's AboutButton and runs `inspect` while the modal box is open and
// active. The box is closed afterwards if `inspect` left it open. True when the box opened
// and was released when its modal loop ended.
bool whileAboutBoxIsOpen(TForm1& form, const std::function<void(TForm2&)>& inspect)
{
    bool opened = false;
    // Turns null by itself when the box is deleted, which is how the last line can tell that it
    // was released.
    QPointer<TForm2> shown;
    // Queued before the click. The callback can run only once an event loop turns, which here is
    // the modal loop that the click enters.
    QTimer::singleShot(0, [&] {
        if (!Form2)
            return;
        opened = true;
        shown = Form2;
        // Runs on each way out of the callback. A failed QCOMPARE in `inspect` returns from
        // `inspect` only, and without this guard the modal loop would then go on waiting for a
        // user.
        const auto closeAfter = qScopeGuard([&shown] {
            if (shown && shown->isVisible())
                shown->close();
        });
        // The box sets its texts and focus when it is activated, so inspecting it earlier could
        // see the state before that.
        if (!QTest::qWaitForWindowActive(Form2)) {
            qWarning("the about box never became active");
            return;
        }
        inspect(*Form2);
    });
    // Blocks until the box is closed; everything queued above happens inside this call.
    WindowProbe{form}.button("AboutButton")->click();
    // All three must hold: the callback saw a box, that box has been deleted, and the global
    // pointer no longer refers to it.
    return opened && !shown && Form2 == nullptr;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a method ending in
// _data first to get the rows for its namesake. There is no shared setup: each test builds the
// windows it needs.
class AboutBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsStandAtTheirDesignedPlaces_data();
    void controlsStandAtTheirDesignedPlaces();
    void boxIsFixedModalAndOwnedByNoWindow();
    void opensCentredOverTheMainWindow();

    void activationSetsTextsOfTheLanguage_data();
    void activationSetsTextsOfTheLanguage();
    void everyActivationSetsTheTextsAgain();
    void buttonAndEnterCloseTheBoxButEscapeDoesNot();

    void textScrollsOnePixelATickAndWraps_data();
    void textScrollsOnePixelATickAndWraps();
    void timerTicksMoveTheText();
    void timerScrollsAtItsOwnPace();
    void stripsCoverTheLinesPassingUnderThem();
    void secondOpeningStartsFromTheDesignedPositions();

    void linkColourFollowsTheMouse_data();
    void linkColourFollowsTheMouse();
    void clickingTheLinkOpensTheHomePage();
    void linkOpensFromTheKeyboardAndShowsTheFocusOnlyThen();

    void pictureDecodesThroughLibjpeg();
    void damagedJpegDecodesToNothing_data();
    void damagedJpegDecodesToNothing();
    void boxOpensWithoutAPictureThatCannotBeDecoded_data();
    void boxOpensWithoutAPictureThatCannotBeDecoded();
    void aLinkNoProgramOpensIsReportedInAMessageBox_data();
    void aLinkNoProgramOpensIsReportedInAMessageBox();
};

// Places are relative to the parent named in the row. A size of 0 by 0 marks a label of which only
// the top left corner is compared.
void AboutBoxTest::controlsStandAtTheirDesignedPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Image1") << "Image1"
                            << "Form2" << QRect(8, 24, 73, 97);
    QTest::newRow("Label1") << "Label1"
                            << "Form2" << QRect(8, 8, 69, 13);
    QTest::newRow("Panel1") << "Panel1"
                            << "Form2" << QRect(88, 8, 169, 113);
    QTest::newRow("Panel2") << "Panel2"
                            << "Panel1" << QRect(1, 1, 167, 10);
    QTest::newRow("Panel3") << "Panel3"
                            << "Panel1" << QRect(1, 85, 167, 10);
    QTest::newRow("Button1") << "Button1"
                             << "Form2" << QRect(96, 128, 75, 25);
    // The labels size themselves to their text: only their places are designed.
    QTest::newRow("Label2") << "Label2"
                            << "Panel1" << QRect(20, 14, 0, 0);
    QTest::newRow("Label3") << "Label3"
                            << "Panel1" << QRect(32, 28, 0, 0);
    QTest::newRow("Label4") << "Label4"
                            << "Panel1" << QRect(16, 42, 0, 0);
    QTest::newRow("Label5") << "Label5"
                            << "Panel1" << QRect(32, 56, 0, 0);
    QTest::newRow("Label6") << "Label6"
                            << "Panel1" << QRect(16, 70, 0, 0);
    QTest::newRow("Label7") << "Label7"
                            << "Panel1" << QRect(24, 94, 0, 0);
}

void AboutBoxTest::controlsStandAtTheirDesignedPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    // Built without a main window and never shown: the constructor alone must put the controls in
    // place.
    TForm2 box(InterfaceLanguage::English, nullptr);
    const QWidget* control = part(box, name.toLatin1().constData());
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    // QRect(20, 14, 0, 0) is empty, so Label2 takes this branch, while Label1 with 69 by 13 is
    // compared as a whole.
    if (geometry.isEmpty()) {
        QCOMPARE(control->pos(), geometry.topLeft());
        const auto* text = qobject_cast<const QLabel*>(control);
        QVERIFY(text);
        // A label is exactly as wide as its text in its own font. An empty text is measured as one
        // space, so the label keeps a width above zero.
        QCOMPARE(
            control->width(),
            QFontMetrics(text->font()).horizontalAdvance(text->text().isEmpty() ? QStringLiteral(" ") : text->text()));
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
}

void AboutBoxTest::boxIsFixedModalAndOwnedByNoWindow()
{
    MainWindow main;
    const bool opened = whileAboutBoxIsOpen(main.form, [](TForm2& box) {
        QCOMPARE(box.size(), QSize(263, 158));
        // Equal minimum and maximum sizes are what keeps the user from resizing the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(box.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));
        // The box has no parent although the main window opened it, so the modality checked next
        // is what blocks the other windows.
        QCOMPARE(box.parent(), nullptr);
        QCOMPARE(box.windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), &box);
        QVERIFY(part<QPushButton>(box, "Button1")->isDefault());
        QCOMPARE(part<QLabel>(box, "Label1")->text(), QStringLiteral(" Corvale "));
        QVERIFY(part<QLabel>(box, "Label1")->font().bold());
        QCOMPARE(part<QLabel>(box, "Label1")->font().pixelSize(), 12);
        QVERIFY(part<QLabel>(box, "Label5")->font().italic());
        QCOMPARE(label(box, 2)->text(), QStringLiteral("  - =Varnex  (v2.0) = -"));
        QCOMPARE(textColour(label(box, 2)), QColor(0, 0, 255));
        QCOMPARE(box.font().pixelSize(), 11);
        QVERIFY(!box.windowIcon().isNull());
    });
    QVERIFY(opened);
}

void AboutBoxTest::opensCentredOverTheMainWindow()
{
    MainWindow main;
    // The window must be on screen before it is moved and measured, since the frame geometry
    // includes borders that are known only then.
    QVERIFY(QTest::qWaitForWindowExposed(&main.form));
    main.form.move(40, 30);
    // Taken after the move and before the box opens, so that it is the centre the box had to aim
    // for.
    const QPoint mainCentre = main.form.frameGeometry().center();
    QPoint boxCentre;
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) { boxCentre = box.frameGeometry().center(); }));
    // Halving odd sizes may put the centre off by one pixel in each direction. One across and one
    // down add up to 2 and pass; 3 fails.
    QVERIFY2((boxCentre - mainCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2, main window centre %3,%4")
                            .arg(boxCentre.x())
                            .arg(boxCentre.y())
                            .arg(mainCentre.x())
                            .arg(mainCentre.y())));
}

// The language is picked by the main window's panel of the given name, so the rows also cover the
// way from the main window to the box.
void AboutBoxTest::activationSetsTextsOfTheLanguage_data()
{
    QTest::addColumn<QString>("languagePanel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("lines"); // Label3 to Label6
    QTest::newRow("English") << "EngPanel"
                             << " About"
                             << "Close" << QStringList{u"    "_s, u"  Easy-to-use user interface"_s, u""_s, u" "_s};
    QTest::newRow("Russian") << "RusPanel"
                             << " О программе"
                             << "Закрыть" << QStringList{u""_s, u""_s, u""_s, u""_s};
}

void AboutBoxTest::activationSetsTextsOfTheLanguage()
{
    QFETCH(QString, languagePanel);
    QFETCH(QString, caption);
    QFETCH(QString, button);
    QFETCH(QStringList, lines);
    MainWindow main;
    // Must come before the box opens, because the modal box blocks the panels afterwards.
    WindowProbe{main.form}.clickPanel(languagePanel.toLatin1().constData());
    const bool opened = whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        QCOMPARE(box.windowTitle(), caption);
        QCOMPARE(part<QPushButton>(box, "Button1")->text(), button);
        // The list starts at Label3, so lines[0] belongs to Label3 and lines[3] to Label6.
        for (int number = 3; number <= 6; ++number)
            QCOMPARE(label(box, number)->text(), lines[number - 3]);
        // The title line and the link below are the same in both languages.
        QCOMPARE(label(box, 2)->text(), QStringLiteral("  - =Varnex  (v2.0) = -"));
        // The label shows only the host of the address. Taking it from BuildInfo keeps the test
        // right when the home page changes.
        QCOMPARE(label(box, 7)->text(), QUrl(QString::fromUtf8(BuildInfo::homePage)).host());
        QCOMPARE(QApplication::focusWidget(), part(box, "Button1"));
    });
    QVERIFY(opened);
}

void AboutBoxTest::everyActivationSetsTheTextsAgain()
{
    MainWindow main;
    WindowProbe{main.form}.clickPanel("EngPanel");
    // A second window, there only to take the activation away from the box and give it back.
    QWidget other;
    const bool opened = whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        auto* button = part<QPushButton>(box, "Button1");
        // After this change the text "Close" can come back only if a new activation sets it again.
        // Clearing the focus does the same for the focus check.
        button->setText(QStringLiteral("changed"));
        button->clearFocus();
        other.show();
        other.activateWindow();
        // Activation arrives through the event loop, so each switch is waited for. Without the
        // wait the box could still count as active and would see no new activation.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!box.isActiveWindow());
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QCOMPARE(button->text(), QStringLiteral("Close"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    });
    QVERIFY(opened);
}

// The outcomes are kept in locals and checked after the box has gone.
void AboutBoxTest::buttonAndEnterCloseTheBoxButEscapeDoesNot()
{
    MainWindow main;
    bool openAfterEscape = false;
    bool closedByEnter = false;
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        // Escape goes first, in the same opening as Enter: the box must survive it to be there for
        // the next key.
        QTest::keyClick(&box, Qt::Key_Escape);
        openAfterEscape = box.isVisible();
        // Sent to the box and not to the button, so it also shows that Enter reaches the default
        // button.
        QTest::keyClick(&box, Qt::Key_Return);
        closedByEnter = !box.isVisible();
    }));
    QVERIFY(openAfterEscape);
    QVERIFY(closedByEnter);

    bool closedByClick = false;
    // A second opening, since Enter has closed the first box; the mouse gets a box of its own.
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        QTest::mouseClick(part<QPushButton>(box, "Button1"), Qt::LeftButton);
        closedByClick = !box.isVisible();
    }));
    QVERIFY(closedByClick);
}

// Each tick takes one pixel off every top, and a label standing at 2 goes to 80 on its next tick.
// Label2 starts at 14, so 12 ticks bring it to 2 and the 13th to 80.
void AboutBoxTest::textScrollsOnePixelATickAndWraps_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("tops"); // Label2 to Label6
    QTest::newRow("designed") << 0 << designedTops;
    QTest::newRow("Label2 reaches the top strip") << 12 << QList<int>{2, 16, 30, 44, 58};
    QTest::newRow("Label2 jumps to the bottom") << 13 << QList<int>{80, 15, 29, 43, 57};
    // After 25 ticks Label2 is at 80 - 12 = 68 and Label3 at 28 - 25 = 3. Only 2 makes a label
    // wrap, so Label3 still moves up one more.
    QTest::newRow("Label3 reaches 3 and goes on") << 25 << QList<int>{68, 3, 17, 31, 45};
    QTest::newRow("Label3 reaches the top strip") << 26 << QList<int>{67, 2, 16, 30, 44};
    QTest::newRow("each label wraps on its own") << 27 << QList<int>{66, 80, 15, 29, 43};
    // The tops from 80 down to 2 are 79 different places, so 79 ticks bring each label back to
    // where it began.
    QTest::newRow("a full cycle") << 79 << designedTops;
}

void AboutBoxTest::textScrollsOnePixelATickAndWraps()
{
    QFETCH(int, ticks);
    QFETCH(QList<int>, tops);
    TForm2 box(InterfaceLanguage::English, nullptr);
    // Only the calls below may move the text, or the count of ticks would not fit the expected
    // tops.
    part<QTimer>(box, "Timer1")->stop();
    const QList<int> lefts = {20, 32, 16, 32, 16};
    for (int tick = 0; tick < ticks; ++tick)
        box.MoveText();
    QCOMPARE(scrollingTops(box), tops);
    // Scrolling is vertical only: the left edges must stay as designed, even after a wrap.
    for (int number = 2; number <= 6; ++number)
        QCOMPARE(label(box, number)->x(), lefts[number - 2]);
    // The link is not part of the scrolling lines and keeps its place below the bottom strip.
    QCOMPARE(label(box, 7)->y(), 94);
}

void AboutBoxTest::timerTicksMoveTheText()
{
    TForm2 box(InterfaceLanguage::English, nullptr);
    auto* timer = part<QTimer>(box, "Timer1");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 110);
    // Stopped so that the one tick sent below is the only one.
    timer->stop();
    // The timeout signal of QTimer cannot be emitted from outside the class, so it is invoked by
    // name. In the same thread the connected slots have run when the call returns.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(scrollingTops(box), (QList<int>{13, 27, 41, 55, 69}));
}

// Once at the timer's own pace: twelve ticks of 110 ms put Label2 at the top strip after
// about 1.3 s. The timer never fires early but can be late under load, hence the wide
// upper bound.
void AboutBoxTest::timerScrollsAtItsOwnPace()
{
    QElapsedTimer clock;
    // Started before the box is built, so the measured time cannot be shorter than the time the
    // timer has been running.
    clock.start();
    TForm2 box(InterfaceLanguage::English, nullptr);
    box.show();
    qint64 atTheTop = -1;
    QList<int> topsThen;
    // Connected after the box's own slot, and Qt calls slots in the order of connection, so this
    // one sees the labels after they moved.
    connect(part<QTimer>(box, "Timer1"), &QTimer::timeout, &box, [&] {
        // Only the first arrival counts. The tops are copied at once, because further ticks go on
        // moving the text while the test waits.
        if (atTheTop < 0 && label(box, 2)->y() == 2) {
            atTheTop = clock.elapsed();
            topsThen = scrollingTops(box);
        }
    });
    // Turns the event loop, without which the timer would not fire at all.
    QTRY_VERIFY_WITH_TIMEOUT(atTheTop >= 0, 10000);
    // Twelve ticks take 12 * 110 = 1320 ms; 10 ms are allowed for rounding, so anything from 1310
    // ms passes.
    QVERIFY2(atTheTop >= 12 * 110 - 10 && atTheTop < 4000,
             qPrintable(QStringLiteral("Label2 at the top after %1 ms").arg(atTheTop)));
    QCOMPARE(topsThen, (QList<int>{2, 16, 30, 44, 58}));
}

// Labels have no window of their own in the designed box: the strips always hide what
// passes under them, and only what is between them shows.
void AboutBoxTest::stripsCoverTheLinesPassingUnderThem()
{
    TForm2 box(InterfaceLanguage::English, nullptr);
    part<QTimer>(box, "Timer1")->stop();
    auto* panel = part(box, "Panel1");
    // Counts pixels whose blue exceeds their red by more than 60. Pure blue text (0, 0, 255)
    // counts, while a grey has equal parts and does not, so backgrounds and edges drop out.
    const auto bluePixels = [](const QImage& image, const QRect& rows) {
        int count = 0;
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            for (int x = rows.left(); x <= rows.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.blue() > c.red() + 60 ? 1 : 0;
            }
        return count;
    };
    // Twelve ticks put Label2 at 2, so that its upper rows lie under the top strip.
    for (int tick = 0; tick < 12; ++tick)
        box.MoveText();
    QCOMPARE(label(box, 2)->y(), 2);
    // The place of Panel2 in Panel1: rows 1 to 10.
    const QRect topStrip(1, 1, 167, 10);
    // Rows 11 to 14, just below the strip, where the lower part of Label2 must still show. Without
    // this check an entirely hidden label would pass.
    const QRect underTopStrip(1, 11, 167, 4);
    // Renders the panel with its children into a picture, so the stacking order counts and the box
    // need not be on screen.
    QImage shot = panel->grab().toImage();
    QCOMPARE(bluePixels(shot, topStrip), 0);
    QVERIFY(bluePixels(shot, underTopStrip) > 0);

    // The 13th tick sends Label2 to 80, where its lower part passes under the bottom strip.
    box.MoveText();
    QCOMPARE(label(box, 2)->y(), 80);
    const QRect bottomStrip(1, 85, 167, 10);
    // Rows 80 to 84 lie between the top of Label2 and the strip, which starts at 85.
    const QRect aboveBottomStrip(1, 80, 167, 5);
    shot = panel->grab().toImage();
    const QRect linkRows(1, 95, 167, 13); // Label7's blue text lies below the strip
    QCOMPARE(bluePixels(shot, bottomStrip), 0);
    QVERIFY(bluePixels(shot, aboveBottomStrip) > 0);
    QVERIFY(bluePixels(shot, linkRows) > 0);
}

void AboutBoxTest::secondOpeningStartsFromTheDesignedPositions()
{
    MainWindow main;
    QList<int> afterTicks;
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        // Moves the text well away from the start: Label2 reaches 2 after 12 ticks, 80 on the 13th
        // and 73 on the 20th.
        for (int tick = 0; tick < 20; ++tick)
            box.MoveText();
        afterTicks = scrollingTops(box);
    }));
    // Makes sure that the first box did move; otherwise the second opening would prove nothing.
    QVERIFY(afterTicks != designedTops);
    QList<int> second;
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) { second = scrollingTops(box); }));
    // The box may have ticked once or twice on its own before it was inspected.
    QCOMPARE(second.size(), designedTops.size());
    // The number of ticks the second box made by itself. With Label2 at 12 the drift is 2, and
    // Label3 must then stand at 26. Below 5 no label has come near the wrap, so one drift fits all
    // five.
    const int drift = designedTops[0] - second[0];
    QVERIFY2(drift >= 0 && drift < 5, qPrintable(QStringLiteral("Label2 at %1").arg(second[0])));
    for (int i = 0; i < designedTops.size(); ++i)
        QCOMPARE(second[i], designedTops[i] - drift);
}

void AboutBoxTest::linkColourFollowsTheMouse_data()
{
    QTest::addColumn<QString>("languagePanel");
    QTest::newRow("English") << "EngPanel";
    QTest::newRow("Russian") << "RusPanel";
}

void AboutBoxTest::linkColourFollowsTheMouse()
{
    QFETCH(QString, languagePanel);
    MainWindow main;
    WindowProbe{main.form}.clickPanel(languagePanel.toLatin1().constData());
    const QColor desktop = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // A precondition: were the highlight colour the same blue, the checks below could not tell the
    // two states apart.
    QVERIFY(desktop != QColor(0, 0, 255));
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        QLabel* link = label(box, 7);
        QCOMPARE(textColour(link), QColor(0, 0, 255));
        QVERIFY(link->font().underline());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        // Through the window, as the window system delivers moves, so that leaving is seen.
        QTest::mouseMove(box.windowHandle(), link->mapTo(&box, QPoint(3, 3)));
        QCOMPARE(textColour(link), desktop);
        // A second move within the link must not switch the colour back.
        QTest::mouseMove(box.windowHandle(), link->mapTo(&box, QPoint(5, 3)));
        QCOMPARE(textColour(link), desktop);
        // Below Panel1, which ends at y 120, and so clear of the link.
        QTest::mouseMove(box.windowHandle(), QPoint(5, 150));
        QCOMPARE(textColour(link), QColor(0, 0, 255));
    }));
}

void AboutBoxTest::clickingTheLinkOpensTheHomePage()
{
    const QUrl homePage(QString::fromUtf8(BuildInfo::homePage));
    // Registered before any click, so that the address lands in the recorder and no browser
    // starts. It takes one scheme only, hence the scheme of the home page itself.
    UrlRecorder recorder(homePage.scheme());

    MainWindow main;
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        QLabel* link = label(box, 7);
        // Pressed on the link but released elsewhere: not a click.
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(3, 3));
        // 20 pixels below the lower edge, but still sent to the link, as a widget keeps receiving
        // the mouse until the button is released.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(3, link->height() + 20));
        QCOMPARE(recorder.opened.size(), 0);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(box.isVisible());
    }));
    // Checked as a whole list: one opening, with the full address and not just the host that the
    // label shows.
    QCOMPARE(recorder.opened, QList<QUrl>{homePage});
}

void AboutBoxTest::linkOpensFromTheKeyboardAndShowsTheFocusOnlyThen()
{
    const QUrl homePage(QString::fromUtf8(BuildInfo::homePage));
    UrlRecorder recorder(homePage.scheme());

    MainWindow main;
    bool closedByEnter = false;
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        QLabel* link = label(box, 7);
        auto* button = part<QPushButton>(box, "Button1");
        QCOMPARE(QApplication::focusWidget(), button);
        // The look without focus, kept to compare with the picture during focus and after it.
        const QImage designed = link->grab().toImage();
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!link->hasFocus()); // a click opens it without a focus mark
        QCOMPARE(recorder.opened.size(), 1);

        QTest::keyClick(button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        // Focus gained with Tab must be visible, so the picture has to differ.
        QVERIFY(link->grab().toImage() != designed);
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Space);
        // One opening from the click and one from each of the two keys.
        QCOMPARE(recorder.opened.size(), 3);
        // Enter on the link opens the page and must not also press the default button, which would
        // close the box.
        QVERIFY(box.isVisible());

        // The button and the link are the only two stops, so a second Tab leads back to the
        // button.
        QTest::keyClick(link, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(link->grab().toImage(), designed);
        QVERIFY(button->isDefault());
        QTest::keyClick(button, Qt::Key_Return);
        closedByEnter = !box.isVisible();
    }));
    QVERIFY(closedByEnter);
    QCOMPARE(recorder.opened, (QList<QUrl>{homePage, homePage, homePage}));
}

void AboutBoxTest::pictureDecodesThroughLibjpeg()
{
    const QByteArray bytes = picture();
    // FF C2 is the JPEG marker that starts a progressive frame. The test wants such a picture so
    // that the decoder's progressive path is used.
    QVERIFY2(bytes.contains("\xFF\xC2"), "the picture is not a progressive JPEG");
    QString failure;
    const QImage decoded = decodeJpeg(bytes, &failure);
    QVERIFY2(!decoded.isNull(), qPrintable(failure));
    QCOMPARE(decoded.size(), QSize(75, 105));
    // Three bytes a pixel in the order red, green, blue. The colour checks below would fail if red
    // and blue were swapped.
    QCOMPARE(decoded.format(), QImage::Format_RGB888);
    // A sunset: a blue sky above, a warm glow lower down.
    const QColor sky = decoded.pixelColor(37, 3);
    QVERIFY(sky.blue() > sky.red());
    const QColor glow = decoded.pixelColor(47, 52);
    QVERIFY(glow.red() > glow.blue());

    MainWindow main;
    QVERIFY(whileAboutBoxIsOpen(main.form, [](TForm2& box) {
        auto* image = part<QLabel>(box, "Image1");
        // The pixmap keeps the full 75 by 105 pixels. The label is 73 by 97, so it scales the
        // picture when painting.
        QCOMPARE(image->pixmap().size(), QSize(75, 105));
        QVERIFY(image->hasScaledContents());
    }));
}

// Besides data that is no JPEG at all, the rows cut the real picture at several points: each loss,
// down to a single byte, must count as a failure.
void AboutBoxTest::damagedJpegDecodesToNothing_data()
{
    const QByteArray good = picture();
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("this is not a picture at all, just some text");
    QTest::newRow("start and end markers only") << QByteArray("\xFF\xD8\xFF\xD9", 4);
    // The length is given because the data holds zero bytes, at the first of which a plain string
    // would end.
    QTest::newRow("a PNG") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    QTest::newRow("header only") << good.left(200);
    QTest::newRow("cut in half") << good.left(good.size() / 2);
    // A JPEG ends with the two bytes FF D9, so this cuts the end marker in half.
    QTest::newRow("last byte missing") << good.left(good.size() - 1);
    QByteArray noise = good.left(good.size() / 2);
    // Repeatable noise: the remainder is 0 to 250, so the added bytes never include FF, which
    // starts a JPEG marker. For i = 1 it is 7919 % 251 = 138.
    for (int i = 0; i < 4000; ++i)
        noise.append(char((i * 7919) % 251));
    QTest::newRow("noise after the half") << noise;
}

void AboutBoxTest::damagedJpegDecodesToNothing()
{
    QFETCH(QByteArray, bytes);
    QString failure;
    // A failed decode has two signs that must come together: a null image and a text telling why.
    QVERIFY(decodeJpeg(bytes, &failure).isNull());
    QVERIFY(!failure.isEmpty());
}

// The last row writes no file, so the box is given a path at which nothing exists.
void AboutBoxTest::boxOpensWithoutAPictureThatCannotBeDecoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::newRow("truncated") << picture().left(900) << true;
    QTest::newRow("garbage") << QByteArray(3000, '\x5A') << true;
    QTest::newRow("missing") << QByteArray() << false;
}

void AboutBoxTest::boxOpensWithoutAPictureThatCannotBeDecoded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("about.jpg"));
    if (exists) {
        // The inner block closes the file, and so writes out its buffer, before the box reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The third argument replaces the path of the picture.
    TForm2 box(InterfaceLanguage::English, nullptr, path);
    QVERIFY(part<QLabel>(box, "Image1")->pixmap().isNull());
    bool opened = false;
    // Queued before exec, which returns only when the box is closed.
    QTimer::singleShot(0, [&] {
        opened = box.isVisible();
        box.close();
    });
    box.exec();
    QVERIFY(opened);
}

// Pairs each kind of broken opener with one language, so two rows cover both kinds and both texts.
void AboutBoxTest::aLinkNoProgramOpensIsReportedInAMessageBox_data()
{
    QTest::addColumn<BrokenDesktopOpener::Kind>("opener");
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("no opener on the path") << BrokenDesktopOpener::Kind::NoneOnThePath << QByteArray("0");
    QTest::newRow("an opener that cannot start, Russian") << BrokenDesktopOpener::Kind::CannotStart << QByteArray("1");
}

// Where no program can open the page, a message box says so, in the box's language, rather
// than a line on stderr that nobody sees; the about box stays open.
void AboutBoxTest::aLinkNoProgramOpensIsReportedInAMessageBox()
{
    QFETCH(BrokenDesktopOpener::Kind, opener);
    QFETCH(QByteArray, language);
    // Must be in place before the link is clicked and lasts to the end of the test.
    const BrokenDesktopOpener broken(opener);
    QVERIFY(broken.ready());
    // The warning's wording depends on how the opener fails, hence the alternatives. Qt Test also
    // fails the test if no such warning comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"does not support|Unable to detect|Launch failed"_s));
    MainWindow main;
    if (language == "1")
        main.form.RusLanguage();
    // Drops what the window showed at start, so that the count below is about the link alone.
    main.dialogs.clear();
    QVERIFY(whileAboutBoxIsOpen(main.form, [&](TForm2& box) {
        QTest::mouseClick(label(box, 7), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(box.isVisible());
    }));
    // The message arrives at the script given to the main window, although the click was in the
    // about box.
    QCOMPARE(main.dialogs.shown.size(), 1);
    QCOMPARE(main.dialogs.last().kind, ScriptedDialogs::Shown::Warning);
    const QString page = QString::fromUtf8(BuildInfo::homePage);
    if (language == "1") {
        QCOMPARE(main.dialogs.last().title, u"Предупреждение"_s);
        // The message names the full address, while the link itself shows only the host.
        QCOMPARE(main.dialogs.last().text, u"Ни одна программа не смогла открыть страницу %1."_s.arg(page));
    } else {
        QCOMPARE(main.dialogs.last().title, u"Warning"_s);
        QCOMPARE(main.dialogs.last().text, u"No program could open the page %1."_s.arg(page));
    }
}

QTEST_MAIN(AboutBoxTest)
#include "tst_about.moc"
