/*
 * Presses keys in real controls and checks what follows: a dialog, a switched language, a closed
 * window, a cancelled rename, or no effect at all. The window tests activate the window first and
 * then send their keys through press(), because a key goes to whichever widget has the focus.
 * Results are read back from the scripted dialogs, the text of the settings store and the
 * controls. RenameInProgress is a global that the tests and the form share, so it is reset around
 * each test. The list's movement keys are tried on a bare InfoListBox without a window.
 */
#include "app/Settings.h"
#include "app/Unit2.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowSession.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Presses keys where a user presses them: in the focused control of the active window.
void press(QWidget* focus, const QKeySequence& keys)
{
    // The window must already be active, or setFocus() does not make this widget the application's
    // focus widget. The keys go to the widget that really holds the focus, which may differ from
    // the one passed in if that has a focus proxy.
    focus->setFocus();
    QTest::keySequence(QApplication::focusWidget(), keys);
}

// Stands in the inner line edit for the combo box, since that is where the text cursor is and
// since it has the "text" property the caller reads.
QWidget* focusTarget(const WindowProbe& window, const QByteArray& name)
{
    return name == "ExtBox" ? static_cast<QWidget*>(window.extBox()->lineEdit())
                            : window.control<QWidget>(name.constData());
}

} // namespace

// Qt Test calls the private slots by name: init() and cleanup() around each test function and data
// row, and a slot ending in _data() to supply the rows of its namesake.
class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed check leaves a test function early, so the flag is cleared both before and after; a
    // value left at true would change what Ctrl+Q does in the next test.
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void keysRunTheHandlersFromEveryControl_data();
    void keysRunTheHandlersFromEveryControl();
    void escapeCancelsARunningRenameAndNothingElse();
    void closeKeyCancelsARunningRenameThenCloses();
    void editsKeepTheirOwnKeys();
    void listKeysMoveTheCurrentLineAndKeepItInView_data();
    void listKeysMoveTheCurrentLineAndKeepItInView();
    void storeErrorFromAKeyIsShownAndTheWindowGoesOn();
};

void KeyboardTest::keysRunTheHandlersFromEveryControl_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QByteArray>("focus");
    // The effect is a word that the test branches on. Anything other than folder, rename, preview,
    // about or closed is checked as a language switch.
    QTest::addColumn<QByteArray>("effect");
    QTest::newRow("Ctrl+O in ExtBox") << QKeySequence(QStringLiteral("Ctrl+O")) << QByteArray("ExtBox")
                                      << QByteArray("folder");
    QTest::newRow("Ctrl+O in the list") << QKeySequence(QStringLiteral("Ctrl+O")) << QByteArray("InfoList")
                                        << QByteArray("folder");
    QTest::newRow("F2 in Edit2") << QKeySequence(QStringLiteral("F2")) << QByteArray("Edit2") << QByteArray("rename");
    QTest::newRow("F2 in the check box") << QKeySequence(QStringLiteral("F2")) << QByteArray("SeparatorCheck")
                                         << QByteArray("rename");
    QTest::newRow("Shift+F2 in Edit2") << QKeySequence(QStringLiteral("Shift+F2")) << QByteArray("Edit2")
                                       << QByteArray("preview");
    QTest::newRow("Shift+F2 in the list")
        << QKeySequence(QStringLiteral("Shift+F2")) << QByteArray("InfoList") << QByteArray("preview");
    // With Ctrl held, F2 is expected to rename whether or not Shift is down; Shift alone makes it
    // a preview.
    QTest::newRow("Ctrl+Shift+F2 in Edit2")
        << QKeySequence(QStringLiteral("Ctrl+Shift+F2")) << QByteArray("Edit2") << QByteArray("rename");
    QTest::newRow("Ctrl+F2 in the list") << QKeySequence(QStringLiteral("Ctrl+F2")) << QByteArray("InfoList")
                                         << QByteArray("rename");
    QTest::newRow("F1 in Edit3") << QKeySequence(QStringLiteral("F1")) << QByteArray("Edit3") << QByteArray("about");
    QTest::newRow("Ctrl+Q in Edit1") << QKeySequence(QStringLiteral("Ctrl+Q")) << QByteArray("Edit1")
                                     << QByteArray("closed");
    QTest::newRow("Alt+R in Edit2") << QKeySequence(QStringLiteral("Alt+R")) << QByteArray("Edit2")
                                    << QByteArray("russian");
    QTest::newRow("Alt+R in ExtBox") << QKeySequence(QStringLiteral("Alt+R")) << QByteArray("ExtBox")
                                     << QByteArray("russian");
    QTest::newRow("Alt+E in Edit4") << QKeySequence(QStringLiteral("Alt+E")) << QByteArray("Edit4")
                                    << QByteArray("english");
}

void KeyboardTest::keysRunTheHandlersFromEveryControl()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QByteArray, focus);
    QFETCH(QByteArray, effect);
    WindowSession s;
    // The window starts in the other language, so that a switch shows: 1 (Russian) for the
    // "english" row, 0 (English) for the rest.
    s.open(effect == "english" ? "\"Language\"=dword:00000001\r\n" : "\"Language\"=dword:00000000\r\n");
    QVERIFY(s.window().showActive());
    const WindowProbe window = s.window();
    QWidget* target = focusTarget(window, focus);
    // Compared again at the end: a shortcut must not type into the control. A control without a
    // text property yields an empty string both times.
    const QString typed = target->property("text").toString();
    bool aboutOpened = false;
    if (effect == "about") {
        // Queued before the key is pressed, because the check below needs it to run inside
        // press(), in the event loop of the open form. It records that the form exists and closes
        // it, which lets press() return.
        QTimer::singleShot(0, [&aboutOpened] {
            aboutOpened = Form2 != nullptr;
            if (Form2)
                Form2->close();
        });
    }

    press(target, keys);

    if (effect == "folder") {
        QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::FolderChoice), 1);
    } else if (effect == "rename" || effect == "preview") {
        // No file was created in the folder, so a rename and a preview both end in this one
        // warning.
        QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 1);
        QCOMPARE(s.dialogs.last().text, QStringLiteral("jpg-file(s) in selected folder not found!"));
    } else if (effect == "about") {
        QVERIFY(aboutOpened);
        QCOMPARE(Form2, nullptr);
    } else if (effect == "closed") {
        QVERIFY(!s.form->isVisible());
    } else {
        QCOMPARE(s.form->Language, effect == "russian" ? InterfaceLanguage::Russian : InterfaceLanguage::English);
        // The new language must reach the store at once, while the window is still open.
        QCOMPARE(storedValue(s.env.storeText(), "Language"),
                 QByteArray(effect == "russian" ? "dword:00000001" : "dword:00000000"));
    }
    if (effect != "closed")
        QVERIFY(s.form->isVisible());
    QCOMPARE(target->property("text").toString(), typed);
}

void KeyboardTest::escapeCancelsARunningRenameAndNothingElse()
{
    WindowSession s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n");
    QVERIFY(s.window().showActive());
    const WindowProbe window = s.window();
    // The two texts give new names such as n_001.jpg for the first file.
    window.edit(2)->setText(QStringLiteral("n"));
    window.edit(3)->setText(QStringLiteral("_"));
    const QByteArray storedBefore = s.env.storeText();

    // With no rename running, Escape must leave the window, the dialogs, the store and the list as
    // they were.
    press(window.edit(2), QKeySequence(Qt::Key_Escape));
    QVERIFY(s.form->isVisible());
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(s.env.storeText(), storedBefore);
    QCOMPARE(window.lines(), (QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}));

    // The key is queued rather than pressed inside the hook, so it arrives when events are next
    // processed. All three files are skipped only if it arrives before the first one is renamed.
    s.dialogs.whileConfirming = [&window] {
        QTimer::singleShot(0, [&window] { press(window.infoList(), QKeySequence(Qt::Key_Escape)); });
    };
    window.button("RenameButton")->click();

    QVERIFY(s.form->isVisible());
    // A cancelled rename still accounts for each file: three Skip lines, then a total of 0 renamed
    // and 3 skipped.
    QCOMPARE(window.lines(), (QStringList{u"a.jpg...n_001.jpg - Skip"_s, u"b.jpg...n_002.jpg - Skip"_s,
                                          u"c.jpg...n_003.jpg - Skip"_s, u"0 file(s) were renamed, 3 skipped."_s}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg"}));
    QVERIFY(!RenameInProgress);
}

void KeyboardTest::closeKeyCancelsARunningRenameThenCloses()
{
    WindowSession s;
    s.open();
    QVERIFY(s.window().showActive());
    QWidget* edit = s.window().edit(2);

    // The flag is set by hand, with no real rename behind it. The first Ctrl+Q is used up in
    // clearing it; only the second closes the window.
    RenameInProgress = true;
    press(edit, QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(!RenameInProgress);
    QVERIFY(s.form->isVisible());

    press(edit, QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(!s.form->isVisible());
}

// Select all, cut, paste and undo stay the edits' own; none of them reaches a handler.
void KeyboardTest::editsKeepTheirOwnKeys()
{
    WindowSession s;
    s.open();
    QVERIFY(s.window().showActive());
    QLineEdit* edit = s.window().edit(2);
    edit->setText(QStringLiteral("Holiday"));
    const QByteArray storedBefore = s.env.storeText();

    press(edit, QKeySequence::SelectAll);
    press(edit, QKeySequence::Cut);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Holiday"));
    press(edit, QKeySequence::Paste);
    press(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), QStringLiteral("HolidayHoliday"));
    // Each paste is an undo step of its own, so one undo goes back to a single Holiday and not to
    // the empty text left by the cut.
    press(edit, QKeySequence::Undo);
    QCOMPARE(edit->text(), QStringLiteral("Holiday"));
    press(edit, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Holiday"));

    QVERIFY(s.form->isVisible());
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(s.env.storeText(), storedBefore);
}

void KeyboardTest::listKeysMoveTheCurrentLineAndKeepItInView_data()
{
    // Keys pressed in turn, from no current line; the expected line counts in columns of
    // `rows` lines, as the list shows them.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("columns"); // whole columns moved from line 0
    QTest::addColumn<int>("extra");   // and lines
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << 0 << 0;
    QTest::newRow("Down Down Up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 0 << 0;
    QTest::newRow("Down Down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 0 << 1;
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << 0 << 0;
    QTest::newRow("Down Right") << QList<int>{Qt::Key_Down, Qt::Key_Right} << 1 << 0;
    QTest::newRow("Down PageDown PageDown") << QList<int>{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown} << 2 << 0;
    // With 12 lines to a column: Down gives 0, PageDown 12, Down 13, PageUp 1. The place within
    // the column is kept.
    QTest::newRow("PageDown back with PageUp")
        << QList<int>{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageUp} << 0 << 1;
    QTest::newRow("End Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 0;
    // The pair -1, -1 stands for the last line, whose column depends on how many lines a column
    // holds.
    QTest::newRow("End") << QList<int>{Qt::Key_End} << -1 << -1;
    QTest::newRow("End PageDown") << QList<int>{Qt::Key_End, Qt::Key_PageDown} << -1 << -1;
    QTest::newRow("Home PageUp") << QList<int>{Qt::Key_Home, Qt::Key_PageUp} << 0 << 0;
}

void KeyboardTest::listKeysMoveTheCurrentLineAndKeepItInView()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, columns);
    QFETCH(int, extra);
    InfoListBox list;
    list.resize(226, 180);
    constexpr int lines = 100;
    for (int i = 0; i < lines; ++i)
        list.addLine(QString::number(i));
    const int rows = list.linesPerColumn();
    QVERIFY(rows > 2 && rows * 3 < lines);

    for (const int key : keys)
        QTest::keyClick(&list, Qt::Key(key));

    const int expected = columns < 0 ? lines - 1 : columns * rows + extra;
    QCOMPARE(list.currentLine(), expected);
    QCOMPARE(list.horizontalScrollBar()->value(), expected / rows);
}

void KeyboardTest::storeErrorFromAKeyIsShownAndTheWindowGoesOn()
{
    TestEnvironment env;
    env.createFile("not-a-folder");
    // No folder can be created beneath a plain file, so saving settings must fail. The variable is
    // set before the form is built, so that the form meets it from the start.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.path(QStringLiteral("not-a-folder"))));
    // Declared before the form, which keeps a pointer to it, and so destroyed after it.
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    QVERIFY(WindowProbe{form}.showActive());
    // Drops whatever start-up showed, so that the count below covers the key press alone.
    dialogs.clear();

    press(WindowProbe{form}.edit(2), QKeySequence(QStringLiteral("Alt+R")));

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.last().kind, ScriptedDialogs::Shown::Error);
    QCOMPARE(dialogs.last().text, QStringLiteral("Failed to set data for 'Dir'"));
    // The interface has switched to Russian although the save failed.
    QCOMPARE(WindowProbe{form}.control<QLabel>("Label2")->text(), QStringLiteral("Шаблон"));
    QVERIFY(form.isVisible());
}

// The class is declared in a .cpp file, so its generated moc code has to be included here, after
// the declaration.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
