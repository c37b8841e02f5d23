/*
 * Drives the program's main window, TForm1, through simulated clicks, keys and mouse moves and
 * checks its layout, texts, stored settings, message boxes and closing. A window test first sets
 * up a TestEnvironment and the store it needs, then builds the form, so that the form reads
 * prepared settings and is destroyed before its environment. Most forms get a ScriptedDialogs,
 * which records what would have been shown; the message box test builds the form without one and
 * answers real boxes from a timer. WindowProbe gives access to the controls by name or number.
 * RenameInProgress, Dir and Ext are shared with the program rather than held by the form, so a
 * value set here affects the window directly.
 */
#include "app/Settings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/StoreReplacementCounter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowProbe.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <optional>

namespace {

// What a real message box showed, read from the box itself while it was open.
struct ShownBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Stays NoButton when the box has no default button.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Compared by address with the form; it is not used to reach into the widget.
    const QWidget* owner = nullptr;
    bool modal = false;
    QString title;
    QString text;
    bool shownAsWritten = false; // not taken for markup
};

// Runs `open`, finds the message box it opens among the top-level widgets and answers it
// as a user would: a click on `answer`, or Enter when `answer` is NoButton.
std::optional<ShownBox> answerTheMessageBox(const std::function<void()>& open, QMessageBox::StandardButton answer)
{
    // Declared before the timer, so it outlives the connection whose lambda writes to it. It stays
    // empty when no visible message box turned up, which callers must check before reading it.
    std::optional<ShownBox> shown;
    // A modal box blocks its caller but runs its own event loop, and the timer fires inside that
    // loop. This is how the box can be answered while `open` has not yet returned.
    QTimer finder;
    finder.setInterval(10);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // A box can exist as a top-level widget before it is visible or after it was hidden;
            // neither counts.
            if (!box || !box->isVisible())
                continue;
            // Stopped before answering, so that another tick cannot answer the same box twice. It
            // also means `open` may bring up one box only: a second modal one would wait with
            // nobody to answer it.
            finder.stop();
            // Copied out before the answer, because the box may be gone once it has been closed.
            shown = ShownBox{box->icon(),
                             box->standardButtons(),
                             box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                             box->parentWidget(),
                             box->isModal(),
                             box->windowTitle(),
                             box->text(),
                             box->textFormat() == Qt::PlainText || !Qt::mightBeRichText(box->text())};
            // Enter goes to the box itself rather than to a button, so the box's own default
            // handling picks the button. If the wanted button is missing, the box is rejected,
            // which ends its event loop and lets the test fail on its comparisons instead of
            // hanging.
            if (answer == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Return);
            else if (QAbstractButton* button = box->button(answer))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                box->reject();
            return;
        }
    });
    finder.start();
    // Returns after the timer has answered the box, or at once if none was opened; in that case
    // the timer may never have fired.
    open();
    return shown;
}

} // namespace

using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reset both before and after each test: a failed QVERIFY leaves the test function early, and
    // a flag left true would make the next window refuse to close.
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void controlsStandAtTheirDesignedPlaces_data();
    void controlsStandAtTheirDesignedPlaces();
    void windowIsFixedWithItsCaption();
    void tabWalksTheDesignedOrder();

    void languagePanelsSwitchEveryTextAndSave_data();
    void languagePanelsSwitchEveryTextAndSave();
    void languageSwitchLeavesCountLineAndListAlone();
    void storeErrorInAHandlerIsShownAndTheWindowGoesOn();
    void saveReplacesTheStoreOnce();
    void saveFailingPartWayKeepsTheValuesBefore_data();
    void saveFailingPartWayKeepsTheValuesBefore();
    void errorDisplayAddsAStopOnlyAfterCharactersAboveIt_data();
    void errorDisplayAddsAStopOnlyAfterCharactersAboveIt();
    void realMessageBoxesShowTheirKindAndAreAnswered_data();
    void realMessageBoxesShowTheirKindAndAreAnswered();

    void separatorSwitchFollowsEveryChangeOfState();
    void separatorSetToItsOwnStateRunsNothing();
    void separatorEditAcceptsOneTypedCharacterButShowsAStoredText();

    void closeButtonClosesOrCancels();
    void closeRequestIsRefusedWhileRenaming();

    void listTooltipFollowsTheLineUnderTheMouse();
};

void MainWindowTest::controlsStandAtTheirDesignedPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // QRect takes x, y, width and height. This button is one pixel wider than its neighbours: it
    // covers x 3 to 45, and the next one starts at 49.
    QTest::newRow("FolderButton") << "FolderButton" << QRect(3, 1, 43, 42);
    QTest::newRow("RenameButton") << "RenameButton" << QRect(49, 1, 42, 42);
    QTest::newRow("AboutButton") << "AboutButton" << QRect(142, 1, 42, 42);
    QTest::newRow("CloseButton") << "CloseButton" << QRect(188, 1, 42, 42);
    // The two panels touch: this one starts at y 2 and is 20 high, so the next begins at 22.
    QTest::newRow("RusPanel") << "RusPanel" << QRect(98, 2, 35, 20);
    QTest::newRow("EngPanel") << "EngPanel" << QRect(98, 22, 35, 20);
    QTest::newRow("Label2") << "Label2" << QRect(126, 134, 41, 13);
    // The wide controls run from x 6 to 232 (6 + 226), which leaves 6 pixels on either side of the
    // 238 pixel wide window. ExtBox ends at the same edge, 172 + 60.
    QTest::newRow("Edit1") << "Edit1" << QRect(6, 52, 226, 21);
    QTest::newRow("Edit2") << "Edit2" << QRect(6, 100, 226, 21);
    QTest::newRow("Edit3") << "Edit3" << QRect(104, 130, 16, 21);
    QTest::newRow("Edit4") << "Edit4" << QRect(6, 340, 226, 21);
    QTest::newRow("ExtBox") << "ExtBox" << QRect(172, 130, 60, 21);
    QTest::newRow("SeparatorCheck") << "SeparatorCheck" << QRect(10, 132, 88, 17);
    QTest::newRow("InfoList") << "InfoList" << QRect(6, 156, 226, 180);
}

void MainWindowTest::controlsStandAtTheirDesignedPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    // Found by object name, so renaming a control in the form breaks its row here. The form is
    // never shown, so the constructor alone must have placed the control.
    const QWidget* control = form.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
}

void MainWindowTest::windowIsFixedWithItsCaption()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("  Varnex v2.0"));
    QCOMPARE(form.size(), QSize(238, 368));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QLabel* label1 = form.findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label1->pos(), QPoint(10, 84));
    // pixelSize() gives -1 for a font set in points, so this also requires the size to have been
    // set in pixels.
    QCOMPARE(form.font().pixelSize(), 11);
}

void MainWindowTest::tabWalksTheDesignedOrder()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    // Key events follow the focus, and focusWidget() is null unless a window of the application is
    // active, so the test cannot go on without activation.
    QVERIFY(WindowProbe{form}.showActive());
    WindowProbe window{form};
    window.extBox()->setFocus();
    QStringList visited;
    // Starting from ExtBox, seven steps visit the other six stops and come back to ExtBox, which
    // shows that the circle is closed and that the toolbar buttons are not part of it.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A focus widget that maps to no designed control is recorded as an empty name, so it
        // appears as a mismatch in the compared list.
        QWidget* focused = window.designedControl(QApplication::focusWidget());
        visited << (focused ? focused->objectName() : QString());
    }
    QCOMPARE(visited, (QStringList{u"Edit2"_s, u"Edit3"_s, u"SeparatorCheck"_s, u"InfoList"_s, u"Edit1"_s, u"Edit4"_s,
                                   u"ExtBox"_s}));
}

void MainWindowTest::languagePanelsSwitchEveryTextAndSave_data()
{
    QTest::addColumn<QByteArray>("panel");
    QTest::addColumn<int>("language");
    // The order must match the list gathered in the test: four button tooltips, then Label1,
    // Label2 and the separator check box.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Rus") << QByteArray("RusPanel") << 1
                         << QStringList{u"Выбрать каталог"_s,         u"Переименовать"_s, u"О программе"_s, u"Выход"_s,
                                        u"Общее имя группы файлов"_s, u"Шаблон"_s,        u"Разделитель"_s};
    QTest::newRow("Eng")
        << QByteArray("EngPanel") << 0
        << QStringList{u"Choose folder"_s, u"Rename files"_s, u"About"_s, u"Close"_s, u"General name for file group"_s,
                       u"Mask"_s,          u"Separator"_s};
}

void MainWindowTest::languagePanelsSwitchEveryTextAndSave()
{
    QFETCH(QByteArray, panel);
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    TestEnvironment env;
    // Stores the opposite language, so that the click has something to change. For the Rus row,
    // language 1, this writes dword:00000000.
    env.writeStoreValues(QByteArray("\"Language\"=dword:0000000") + (language == 1 ? "0" : "1") + "\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QVERIFY(form.Language != languageOfStoredNumber(language));
    // With the store gone, whatever is found in it afterwards must have been written by the click.
    QFile::remove(env.storePath());

    window.clickPanel(panel.constData());

    QCOMPARE(form.Language, languageOfStoredNumber(language));
    const QStringList shown{window.button("FolderButton")->toolTip(), window.button("RenameButton")->toolTip(),
                            window.button("AboutButton")->toolTip(),  window.button("CloseButton")->toolTip(),
                            window.control<QLabel>("Label1")->text(), window.control<QLabel>("Label2")->text(),
                            window.separatorCheck()->text()};
    QCOMPARE(shown, texts);
    QCOMPARE(form.windowTitle(), QStringLiteral("  Varnex v2.0"));
    QCOMPARE(storedValue(env.storeText(), "Language"), QByteArray("dword:0000000") + QByteArray::number(language));
    // Only the presence of Dir is checked: it shows that a language click saves other settings
    // too, not just Language.
    QVERIFY(!storedValue(env.storeText(), "Dir").isNull());
    QVERIFY(dialogs.shown.isEmpty());
}

void MainWindowTest::languageSwitchLeavesCountLineAndListAlone()
{
    TestEnvironment env;
    env.createFile("a.jpg");
    env.createFile("b.jpg");
    env.writeStoreForFolder();
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));

    window.clickPanel("RusPanel");

    // Still English after the switch to Russian: a language change does not rebuild the count
    // line.
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));
    QCOMPARE(window.lines(), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
}

void MainWindowTest::storeErrorInAHandlerIsShownAndTheWindowGoesOn()
{
    TestEnvironment env;
    // An ordinary file stands where the configuration folder should be. No folder can be created
    // beneath it, so writing the store fails.
    const QString blocker = env.path(QStringLiteral("not-a-folder"));
    env.createFile("not-a-folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    // Drops whatever was recorded while the form was built, so the count below belongs to the
    // click alone.
    dialogs.clear();

    window.clickPanel("RusPanel");

    // One error, not one per setting: the save gives up at the first value that fails, and Dir
    // comes first.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.last().kind, ScriptedDialogs::Shown::Error);
    QCOMPARE(dialogs.last().text, QStringLiteral("Failed to set data for 'Dir'"));
    // The failed save does not undo the switch: the texts and the Language value are already
    // Russian.
    QCOMPARE(window.control<QLabel>("Label2")->text(), QStringLiteral("Шаблон"));
    QCOMPARE(form.Language, InterfaceLanguage::Russian);
}

void MainWindowTest::saveReplacesTheStoreOnce()
{
    TestEnvironment env;
    env.writeStoreForFolder();
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    window.edit(3)->setText(QStringLiteral("-"));
    // Created after the form and the edit, so that earlier writes are not counted.
    StoreReplacementCounter replacements(env.storePath());
    QVERIFY(replacements.isWatching());

    window.clickPanel("RusPanel");

    QVERIFY(dialogs.shown.isEmpty());
    // Several values are saved by one click, yet the store file is replaced a single time.
    QCOMPARE(replacements.count(), 1);
    const QByteArray stored = env.storeText();
    QCOMPARE(storedValue(stored, "Language"), QByteArray("dword:00000001"));
    QCOMPARE(storedValue(stored, "Separator"), QByteArray("\"-\""));
    QCOMPARE(storedValue(stored, "Dir"), QByteArray("\"") + QFile::encodeName(env.folder()) + '"');
}

void MainWindowTest::saveFailingPartWayKeepsTheValuesBefore_data()
{
    QTest::addColumn<qint64>("roomBeyondTheStore"); // bytes the file system lets a store file grow by
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("dirWritten");
    // The limit falls below the size the store already has, so not even the first value can be
    // written.
    QTest::newRow("first value") << qint64(-100000) << QStringLiteral("Failed to set data for 'Dir'") << false;
    // Dir grows by the four characters of "/sub" and fits into 200 bytes; the 1000 letters of Ext
    // do not.
    QTest::newRow("a later value") << qint64(200) << QStringLiteral("Failed to set data for 'Ext'") << true;
}

// The file system refuses a store file beyond a size (a file size limit), so a save fails
// at the value that makes the store too large for it: the values before that one are
// stored, that one and the ones after are not, and the error names it.
void MainWindowTest::saveFailingPartWayKeepsTheValuesBefore()
{
    QFETCH(qint64, roomBeyondTheStore);
    QFETCH(QString, error);
    QFETCH(bool, dirWritten);
    TestEnvironment env;
    env.writeStoreForFolder();
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    dialogs.clear();
    // Taken after the form was built, since this is the content a failed save has to leave in
    // place and the size the limit is counted from.
    const QByteArray before = env.storeText();
    const QString newDir = env.folder() + QStringLiteral("/sub");
    // Set directly, not through the window; the save picks both values up from here.
    Dir = newDir;
    Ext = QString(1000, QLatin1Char('e'));

    {
        // The inner block confines the limit to the click, so that it no longer applies when the
        // results are read and reported.
        const FileSizeLimit limit(before.size() + roomBeyondTheStore);
        QVERIFY(limit.isActive());
        window.clickPanel("RusPanel");
    }

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.last().text, error);
    const QByteArray stored = env.storeText();
    // Compares two truth values: the new folder must be stored exactly when the row says so.
    QCOMPARE(storedValue(stored, "Dir") == QByteArray("\"") + QFile::encodeName(newDir) + '"', dirWritten);
    QCOMPARE(storedValue(stored, "Ext"), storedValue(before, "Ext"));
    // The click chose Russian, but Language is saved after the value that failed, so the old 0
    // remains.
    QCOMPARE(storedValue(stored, "Language"), QByteArray("dword:00000000"));
    if (!dirWritten)
        QCOMPARE(stored, before);
}

void MainWindowTest::errorDisplayAddsAStopOnlyAfterCharactersAboveIt_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The rule compares the last character with the stop, code 46. The quote (39) and the
    // exclamation mark (33) lie below it and get nothing; a letter or a digit such as 5 (53) lies
    // above and gets one; the stop itself is not above itself.
    QTest::newRow("quote") << "Failed to set data for 'Dir'"
                           << "Failed to set data for 'Dir'";
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("stop") << "Done."
                          << "Done.";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    // There is no last character to compare, so the text stays empty.
    QTest::newRow("empty") << ""
                           << "";
}

void MainWindowTest::errorDisplayAddsAStopOnlyAfterCharactersAboveIt()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorDisplayText(message), shown);
}

void MainWindowTest::realMessageBoxesShowTheirKindAndAreAnswered_data()
{
    // Selects both the preparation and the action in the test. A name the test does not compare
    // against, such as "rename", simply clicks RenameButton in an existing folder.
    QTest::addColumn<QByteArray>("situation");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<int>("answer"); // the button clicked, or NoButton for Enter
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The files in the folder afterwards, which tell whether a rename really took place.
    QTest::addColumn<QList<QByteArray>>("entriesAfter");

    const int ok = QMessageBox::Ok;
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    const QList<QByteArray> untouched{"a.jpg"};
    QTest::newRow("warning") << QByteArray("missing folder") << QByteArray("0") << ok << int(QMessageBox::Critical)
                             << ok << ok << "Warning"
                             << "Folder not found!" << untouched;
    QTest::newRow("Russian warning") << QByteArray("missing folder") << QByteArray("1") << ok
                                     << int(QMessageBox::Critical) << ok << ok << "Предупреждение"
                                     << "Каталог задан неверно!" << untouched;
    // The text begins with a tag that Qt would take for markup, so this row passes only if the box
    // is set to plain text.
    QTest::newRow("warning with markup typed into the extension")
        << QByteArray("markup typed") << QByteArray("0") << ok << int(QMessageBox::Critical) << ok << ok << "Warning"
        << "<b>x-file(s) in selected folder not found!" << untouched;
    // The new name is made of the typed "n", the stored separator "_", the number 001 and the
    // extension: n_001.jpg.
    QTest::newRow("confirmation, Enter takes the default Yes")
        << QByteArray("rename") << QByteArray("0") << int(QMessageBox::NoButton) << int(QMessageBox::Question) << yesNo
        << int(QMessageBox::Yes) << "Confirmation"
        << "Are you want to rename all jpg-files?" << QList<QByteArray>{"n_001.jpg"};
    QTest::newRow("confirmation answered No")
        << QByteArray("rename") << QByteArray("1") << int(QMessageBox::No) << int(QMessageBox::Question) << yesNo
        << int(QMessageBox::Yes) << "Подтверждение"
        << "Переименовать все jpg-файлы?" << untouched;
    // The click that fails switches the window to Russian, yet the error text remains English.
    QTest::newRow("error display, English whatever the language")
        << QByteArray("store error") << QByteArray("0") << ok << int(QMessageBox::Critical) << ok << ok << "Varnex"
        << "Failed to set data for 'Dir'" << untouched;
}

// The message boxes through the program's own Qt implementation, as the user meets them.
void MainWindowTest::realMessageBoxesShowTheirKindAndAreAnswered()
{
    QFETCH(QByteArray, situation);
    QFETCH(QByteArray, language);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, entriesAfter);
    // The error display is titled with the application title, which the program entry sets.
    const QString testName = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    // Runs on every way out, including the early return of a failed check, so later tests see the
    // test's own name again.
    const auto restoreName = qScopeGuard([&] { QApplication::setApplicationName(testName); });
    TestEnvironment env;
    env.createFile("a.jpg");
    // The path "gone" is never created, which makes the stored folder a missing one.
    const QByteArray folder = QFile::encodeName(situation == "missing folder" ? env.path(u"gone"_s) : env.folder());
    env.writeStoreValues("\"Dir\"=\"" + folder
                         + "\"\r\n\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n"
                           "\"Language\"=dword:0000000"
                         + language + "\r\n");
    // No ScriptedDialogs here, so that real message boxes open.
    TForm1 form;
    form.show();
    WindowProbe window{form};
    window.edit(2)->setText(QStringLiteral("n"));
    // Kept apart from the environment's folder, because the blocking file would otherwise appear
    // among the entries compared at the end.
    QTemporaryDir elsewhere;
    if (situation == "store error") {
        const QString blocker = elsewhere.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Changed after the form was built, so loading the settings works and the save made by the
        // click is what fails.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    }

    const std::optional<ShownBox> shown = answerTheMessageBox(
        [&] {
            if (situation == "store error") {
                window.clickPanel("RusPanel");
                return;
            }
            if (situation == "markup typed")
                window.typeExtension(QStringLiteral("<b>x"));
            // click() runs the handler directly and does not return until the box it opens has
            // been answered.
            window.button("RenameButton")->click();
        },
        QMessageBox::StandardButton(answer));

    QVERIFY(shown);
    QCOMPARE(int(shown->icon), icon);
    QCOMPARE(int(shown->buttons), buttons);
    QCOMPARE(int(shown->defaultButton), defaultButton);
    QCOMPARE(shown->owner, &form);
    QVERIFY(shown->modal);
    QCOMPARE(shown->title, title);
    QCOMPARE(shown->text, text);
    QVERIFY(shown->shownAsWritten);
    QCOMPARE(env.entries(), entriesAfter);
    // Neither an answer nor an error may close the main window.
    QVERIFY(form.isVisible());
}

void MainWindowTest::separatorSwitchFollowsEveryChangeOfState()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QVERIFY(window.separatorCheck()->isChecked());
    QVERIFY(window.edit(3)->isEnabled());
    window.edit(3)->setText(QStringLiteral("_"));

    QTest::mouseClick(window.separatorCheck(), Qt::LeftButton);
    QVERIFY(!window.edit(3)->isEnabled());
    QCOMPARE(storedValue(env.storeText(), "SeparatorEnable"), QByteArray("dword:00000000"));
    // Switching the separator off disables the edit but keeps its text in the store.
    QCOMPARE(storedValue(env.storeText(), "Separator"), QByteArray("\"_\""));

    // A change made by code must have the same effect as the mouse click above, so the handling
    // has to hang on the change of state and not on the click.
    window.separatorCheck()->setChecked(true);
    QVERIFY(window.edit(3)->isEnabled());
    QCOMPARE(storedValue(env.storeText(), "SeparatorEnable"), QByteArray("dword:00000001"));
}

void MainWindowTest::separatorSetToItsOwnStateRunsNothing()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    // The missing file serves as the detector: any save would bring it back.
    QVERIFY(QFile::remove(env.storePath()));

    window.separatorCheck()->setChecked(true);
    QVERIFY(!QFile::exists(env.storePath()));

    // A real change does save, which proves that the detector works before the unchecked state is
    // tried the same way.
    window.separatorCheck()->setChecked(false);
    QVERIFY(QFile::exists(env.storePath()));
    QVERIFY(QFile::remove(env.storePath()));
    window.separatorCheck()->setChecked(false);
    QVERIFY(!QFile::exists(env.storePath()));
    QVERIFY(!window.edit(3)->isEnabled());
}

void MainWindowTest::separatorEditAcceptsOneTypedCharacterButShowsAStoredText()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    // The probe is a temporary, but the edit belongs to the form and stays valid.
    QLineEdit* edit3 = WindowProbe{form}.edit(3);

    edit3->clear();
    QTest::keyClicks(edit3, QStringLiteral("ab"));
    QCOMPARE(edit3->text(), QStringLiteral("a"));

    // A plain QLineEdit maximum length would cut this to one character; the limit has to apply to
    // typing and leave setText alone.
    edit3->setText(QStringLiteral("-=-"));
    QCOMPARE(edit3->text(), QStringLiteral("-=-"));
    // Moves the cursor to the end without selecting, since a typed key would replace a selection
    // and so could be accepted.
    edit3->end(false);
    QTest::keyClick(edit3, Qt::Key_X);
    QCOMPARE(edit3->text(), QStringLiteral("-=-"));
    // Deleting must work even though the two characters left are still more than may be typed.
    QTest::keyClick(edit3, Qt::Key_Backspace);
    QCOMPARE(edit3->text(), QStringLiteral("-="));
}

void MainWindowTest::closeButtonClosesOrCancels()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();
    QToolButton* close = WindowProbe{form}.button("CloseButton");

    // Stands in for a running rename. The first click then only clears the flag, which cancels;
    // the second finds it clear and closes the window.
    RenameInProgress = true;
    close->click();
    QVERIFY(!RenameInProgress);
    QVERIFY(form.isVisible());

    close->click();
    QVERIFY(!form.isVisible());
}

void MainWindowTest::closeRequestIsRefusedWhileRenaming()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();

    RenameInProgress = true;
    // close() returns false when the window ignores the close event. Unlike the button, this
    // request leaves the window open without being a way to cancel.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());

    RenameInProgress = false;
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
}

void MainWindowTest::listTooltipFollowsTheLineUnderTheMouse()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();
    InfoListBox* list = WindowProbe{form}.infoList();
    list->clear();
    // Sent to the viewport, because that is where a scrolling widget receives its mouse events.
    // sendEvent delivers at once, so the tooltip can be read right after the call.
    const auto moveTo = [list](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, list->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    // A leftover text, so that the empty result below shows that a move over an empty list clears
    // the tooltip.
    list->setToolTip(QStringLiteral("stale"));
    moveTo(QPoint(5, 5));
    QCOMPARE(list->toolTip(), QString());

    const QString longLine = QStringLiteral("IMG_0001 with a long description.JPG...Holiday_001.jpg - Ok");
    list->addLine(QStringLiteral("first"));
    list->addLine(longLine);
    const int height = list->lineHeight();
    // The middle of the second line: with a line height of 14, y is 14 + 7 = 21, inside the 14 to
    // 27 that line covers.
    moveTo(QPoint(5, height + height / 2));
    QCOMPARE(list->toolTip(), longLine);
    moveTo(QPoint(5, height / 2));
    QCOMPARE(list->toolTip(), QStringLiteral("first"));
    // Far below the two lines. Here the last tooltip is kept, whereas the empty list above cleared
    // it.
    moveTo(QPoint(5, height * 5));
    QCOMPARE(list->toolTip(), QStringLiteral("first"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
