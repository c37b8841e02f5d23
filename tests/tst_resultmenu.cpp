/*
 * Drives the context menu of the window's result list and compares what it offers and does with
 * tables of expected texts, flags and copied lines. A test fills a scratch folder, opens a window
 * on it through Session, brings the list into the wanted state with keys or a rename, then opens
 * the menu and reads back a MenuSeen. Items are found by position, so the order of the English and
 * Russian lists carries the other tables. Dir and RenameInProgress are program-wide state that the
 * tests change or reset.
 */
#include "app/Settings.h"
#include "tests/support/BrokenDesktopOpener.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/WindowSession.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>

Q_DECLARE_METATYPE(MenuOpening)

using namespace Qt::StringLiterals;

namespace {

// Takes the file manager's place: records the folders the program asks it to open.
class OpenedFolders : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process and finds "open" by name through the
    // meta-object, so that method has to stay invokable and keep its name. The destructor unsets
    // it, or Qt would go on pointing to a destroyed object.
    OpenedFolders() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFolders() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
    Q_INVOKABLE void open(const QUrl& url) { urls << url; }
};

struct Session : WindowSession {
    void openWithTheListFocused(const QByteArray& language = "0")
    {
        // The language is pasted behind seven zeros, so it has to be a single digit: "1" gives
        // dword:00000001.
        WindowSession::open("\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n\"Language\"=dword:0000000" + language + "\r\n");
        form->show();
        // Keyboard focus takes effect only in the active window, so the form is shown and
        // activated before the list gets the focus.
        QApplication::setActiveWindow(form.get());
        window().infoList()->setFocus();
    }
    InfoListBox* list() const { return window().infoList(); }
    MenuSeen menu(const QString& choose = QString(), MenuOpening how = MenuOpening::ShiftF10) const
    {
        return useContextMenu([&] { openListMenu(list(), how); }, choose);
    }
    // click() runs the button's handler before it returns, so the whole run is over when this
    // method returns.
    void rename(const QString& commonName) const
    {
        window().edit(2)->setText(commonName);
        window().button("RenameButton")->click();
    }
};

// Positions matter: 0 and 1 copy, 2 to 5 are the items a run switches off, and the last opens the
// folder. A new item shifts the flags and indexes used below.
const QStringList English{u"Copy line"_s,
                          u"Copy all"_s,
                          u"Preview rename"_s,
                          u"Preview renumbering"_s,
                          u"Renumber without gaps"_s,
                          u"Undo last rename"_s,
                          u"Number in order of"_s,
                          u"Number companions with their photo"_s,
                          u"Open folder"_s};
const QStringList Russian{u"Копировать строку"_s,
                          u"Копировать всё"_s,
                          u"Предпросмотр переименования"_s,
                          u"Предпросмотр перенумерации"_s,
                          u"Перенумеровать без пропусков"_s,
                          u"Отменить последнее переименование"_s,
                          u"Нумеровать по порядку"_s,
                          u"Нумеровать сопутствующие файлы вместе с фото"_s,
                          u"Открыть папку"_s};

} // namespace

class ResultMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Called before each data row, as cleanup() is after it, so a row that stops at a failed check
    // cannot leave the flag set for the next.
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void opensByMouseAndKeys_data();
    void opensByMouseAndKeys();
    void textsFollowTheLanguage_data();
    void textsFollowTheLanguage();
    void itemsAreEnabledOnlyWhenTheyCanAct_data();
    void itemsAreEnabledOnlyWhenTheyCanAct();
    void undoAndPreviewAreOfferedOnlyWhileNoRunIsActive();
    void copiesTheCurrentLineOrAllLines_data();
    void copiesTheCurrentLineOrAllLines();
    void opensTheWorkingFolderInTheFileManager();
    void eachItemHasALetterOfItsOwn_data();
    void eachItemHasALetterOfItsOwn();
    void aFolderNoProgramOpensIsReportedInAMessageBox_data();
    void aFolderNoProgramOpensIsReportedInAMessageBox();
};

void ResultMenuTest::opensByMouseAndKeys_data()
{
    QTest::addColumn<MenuOpening>("how");
    QTest::newRow("right-click") << MenuOpening::RightClick;
    QTest::newRow("Menu key") << MenuOpening::MenuKey;
    QTest::newRow("Shift+F10") << MenuOpening::ShiftF10;
}

// A right-click first makes the line under the pointer current, so "Copy line" copies the
// line the user clicked; the keys act on the current line.
void ResultMenuTest::opensByMouseAndKeys()
{
    QFETCH(MenuOpening, how);
    Session s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.openWithTheListFocused();
    if (how != MenuOpening::RightClick)
        QTest::keyClick(s.list(), Qt::Key_Down); // a.jpg
    // Cleared so that text left by an earlier row cannot pass for a copy.
    QGuiApplication::clipboard()->clear();

    // The middle of the second line: with a line height of 16, y is 16 + 8 = 24, between 16 and
    // 32.
    const QPoint onSecondLine(10, s.list()->lineHeight() + s.list()->lineHeight() / 2);
    const MenuSeen seen = useContextMenu([&] { openListMenu(s.list(), how, onSecondLine); }, English.at(0));

    QVERIFY(seen.shown);
    QCOMPARE(seen.texts, English);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             how == MenuOpening::RightClick ? QStringLiteral("b.jpg") : QStringLiteral("a.jpg"));
}

void ResultMenuTest::textsFollowTheLanguage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("switchTo");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English") << QByteArray("0") << QByteArray() << English;
    QTest::newRow("Russian") << QByteArray("1") << QByteArray() << Russian;
    QTest::newRow("switched to Russian") << QByteArray("0") << QByteArray("RusPanel") << Russian;
    QTest::newRow("switched to English") << QByteArray("1") << QByteArray("EngPanel") << English;
}

void ResultMenuTest::textsFollowTheLanguage()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, switchTo);
    QFETCH(QStringList, texts);
    Session s;
    s.openWithTheListFocused(language);
    // The switch comes after the window is open, so these rows fail if the menu keeps the texts of
    // the language it started with.
    if (!switchTo.isEmpty())
        s.window().clickPanel(switchTo.constData());
    QCOMPARE(s.menu().texts, texts);
}

void ResultMenuTest::itemsAreEnabledOnlyWhenTheyCanAct_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QList<bool>>("enabled");
    using Flags = QList<bool>;
    // The flags stand in the order of English. Only the copy items need lines and only the undo
    // needs a record; previews and renumbering are offered even over an empty list.
    QTest::newRow("empty list") << "empty" << Flags{false, false, true, true, true, false, true, true, true};
    QTest::newRow("listing, no current line")
        << "listing" << Flags{false, true, true, true, true, false, true, true, true};
    QTest::newRow("listing, a current line")
        << "current" << Flags{true, true, true, true, true, false, true, true, true};
    // The first flag is false because no line is current, as in the plain listing; what the
    // missing folder changes is the last one.
    QTest::newRow("working folder gone") << "gone" << Flags{false, true, true, true, true, false, true, true, false};
    QTest::newRow("after a run") << "renamed" << Flags{false, true, true, true, true, true, true, true, true};
    QTest::newRow("after a run that renamed nothing")
        << "all skipped" << Flags{false, true, true, true, true, false, true, true, true};
    QTest::newRow("after a run, then a listing")
        << "relisted" << Flags{false, true, true, true, true, true, true, true, true};
}

void ResultMenuTest::itemsAreEnabledOnlyWhenTheyCanAct()
{
    QFETCH(QString, situation);
    QFETCH(QList<bool>, enabled);
    Session s;
    // H_001.jpg is already the name that "H" gives to the first entry, so the run skips it and
    // leaves nothing to undo; a.jpg does get renamed.
    if (situation != QLatin1String("empty"))
        s.env.createFile(situation == QLatin1String("all skipped") ? "H_001.jpg" : "a.jpg");
    s.openWithTheListFocused();
    if (situation == QLatin1String("current"))
        QTest::keyClick(s.list(), Qt::Key_Down);
    if (situation == QLatin1String("gone"))
        Dir = s.env.path(QStringLiteral("missing"));
    if (situation == QLatin1String("renamed") || situation == QLatin1String("relisted")
        || situation == QLatin1String("all skipped"))
        s.rename(QStringLiteral("H"));
    if (situation == QLatin1String("relisted"))
        s.window().typeExtension(QStringLiteral("jpg"));
    QCOMPARE(s.menu().enabled, enabled);
}

// During a rename (seen at one of its yields) and while a cancelled one is still writing
// its Skip lines, neither Preview nor Undo is offered; once the run has returned, it is.
void ResultMenuTest::undoAndPreviewAreOfferedOnlyWhileNoRunIsActive()
{
    Session s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.openWithTheListFocused();
    // This finished run leaves a record, so an undo switched off below is due to the second run
    // and not to a lack of anything to undo.
    s.rename(QStringLiteral("H"));
    QList<QList<bool>> seenDuringRun;
    // The timer is posted while the second run is being confirmed and fires once that run lets
    // events through. Its callback reads the menu, cancels with the close button and posts a
    // second reading, which falls into the cancelled remainder.
    s.dialogs.whileConfirming = [&s, &seenDuringRun] {
        QTimer::singleShot(0, [&s, &seenDuringRun] {
            seenDuringRun << s.menu().enabled;
            s.window().button("CloseButton")->click();
            QTimer::singleShot(0, [&s, &seenDuringRun] { seenDuringRun << s.menu().enabled; });
        });
    };
    s.rename(QStringLiteral("N"));
    // Both readings must have happened, or the loop below would pass with nothing to check. Its
    // mid(2, 4) takes positions 2 to 5: both previews, the renumbering and the undo.
    QCOMPARE(seenDuringRun.size(), 2);
    // Neither a preview, nor a renumbering (which moves names in two steps), nor the undo: the
    // list is the run's log.
    for (const QList<bool>& seen : seenDuringRun)
        QCOMPARE(seen.mid(2, 4), (QList<bool>{false, false, false, false}));
    QCOMPARE(s.menu().enabled.at(5), true); // the cancelled run renamed nothing: the first run's undo stays
}

void ResultMenuTest::copiesTheCurrentLineOrAllLines_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("downPresses");
    QTest::addColumn<QString>("copied");
    QTest::newRow("first line") << English.at(0) << 1 << "a.jpg...Holiday_001.jpg - Ok";
    // Three files give three log lines, so the fourth press lands on the summary.
    QTest::newRow("summary line") << English.at(0) << 4 << "2 file(s) were renamed, 1 skipped.";
    // Copying all needs no current line, hence no key presses. Holiday_002.jpg comes second and
    // already bears its new name, so it is skipped but still uses up number 2.
    QTest::newRow("all lines") << English.at(1) << 0
                               << "a.jpg...Holiday_001.jpg - Ok\nHoliday_002.jpg...Holiday_002.jpg - Skip\n"
                                  "\u00d6ffnen.jpg...Holiday_003.jpg - Ok\n2 file(s) were renamed, 1 skipped.";
}

void ResultMenuTest::copiesTheCurrentLineOrAllLines()
{
    QFETCH(QString, item);
    QFETCH(int, downPresses);
    QFETCH(QString, copied);
    Session s;
    s.env.createFile("a.jpg");
    s.env.createFile("Holiday_002.jpg");
    s.env.createFile("\xc3\x96"
                     "ffnen.jpg");
    s.openWithTheListFocused();
    s.rename(QStringLiteral("Holiday"));
    for (int i = 0; i < downPresses; ++i)
        QTest::keyClick(s.list(), Qt::Key_Down);
    // Set after the run, so a menu that copies nothing leaves "before" and fails the comparison.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    s.menu(item);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void ResultMenuTest::opensTheWorkingFolderInTheFileManager()
{
    // Created before the session and so destroyed after it, which keeps the handler in place for
    // as long as the window lives.
    OpenedFolders opened;
    Session s;
    s.openWithTheListFocused();
    s.menu(English.last());
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(s.env.folder())});
    QCOMPARE(s.dialogs.shown.size(), 0);

    // The item is disabled for a missing folder, so picking it must not add a second URL.
    Dir = s.env.path(QStringLiteral("missing"));
    s.menu(English.last());
    QCOMPARE(opened.urls.size(), 1);
}

void ResultMenuTest::eachItemHasALetterOfItsOwn_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("undoLetter");
    QTest::newRow("English") << QByteArray("0")
                             << QStringList{u"&Copy line"_s,
                                            u"Copy &all"_s,
                                            u"&Preview rename"_s,
                                            u"Preview re&numbering"_s,
                                            u"&Renumber without gaps"_s,
                                            u"&Undo last rename"_s,
                                            u"Nu&mber in order of"_s,
                                            u"Number companions &with their photo"_s,
                                            u"&Open folder"_s}
                             << u"u"_s;
    QTest::newRow("Russian") << QByteArray("1")
                             << QStringList{u"&Копировать строку"_s,
                                            u"Копировать &всё"_s,
                                            u"Предпросмотр пере&именования"_s,
                                            u"Предпросмотр пере&нумерации"_s,
                                            u"Перенумеровать &без пропусков"_s,
                                            u"&Отменить последнее переименование"_s,
                                            u"Ну&меровать по порядку"_s,
                                            u"Нумеровать &сопутствующие файлы вместе с фото"_s,
                                            u"Открыть &папку"_s}
                             << u"о"_s;
}

// The menu's items keep their words; each carries a letter of its own that picks it, and the
// undo shows its key.
void ResultMenuTest::eachItemHasALetterOfItsOwn()
{
    QFETCH(QByteArray, language);
    QFETCH(QStringList, marked);
    QFETCH(QString, undoLetter);
    Session s;
    s.env.createFile("a.jpg");
    s.openWithTheListFocused(language);
    s.rename(QStringLiteral("Holiday"));
    const MenuSeen seen = s.menu();
    QCOMPARE(seen.markedTexts, marked);
    QCOMPARE(seen.texts, language == "1" ? Russian : English);
    // In "Copy &all" the ampersand is at 5 and the letter at 6. Two items sharing a letter would
    // make the set smaller than the list.
    QSet<QChar> letters;
    for (const QString& text : marked)
        letters.insert(text.at(text.indexOf(u'&') + 1).toLower());
    QCOMPARE(letters.size(), marked.size());

    // The letter picks the undo, which asks first.
    QTimer pressLetter;
    // An interval of 0 fires on each pass of the event loop, so the timer, started before the menu
    // is opened, looks again until a popup is up.
    pressLetter.setInterval(0);
    QMenu* shownMenu = nullptr;
    connect(&pressLetter, &QTimer::timeout, &pressLetter, [&] {
        shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shownMenu)
            return;
        pressLetter.stop();
        // The undo is at 6 here but at 5 in English, as actions() counts one more entry ahead of
        // it than the texts do.
        QCOMPARE(shownMenu->actions().at(6)->shortcut(), QKeySequence(u"Ctrl+Z"_s));
        // The letter as the keyboard of that language types it.
        QTest::sendKeyEvent(QTest::Click, shownMenu, Qt::Key(undoLetter.toUpper().at(0).unicode()), undoLetter,
                            Qt::NoModifier);
    });
    pressLetter.start();
    // Forgets what the rename asked, so the one confirmation counted below is the undo's.
    s.dialogs.clear();
    openListMenu(s.list(), MenuOpening::ShiftF10);
    QVERIFY(shownMenu);
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 1);
    QCOMPARE(s.env.entries(), QList<QByteArray>{"a.jpg"});
}

void ResultMenuTest::aFolderNoProgramOpensIsReportedInAMessageBox_data()
{
    QTest::addColumn<BrokenDesktopOpener::Kind>("opener");
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("no opener on the path") << BrokenDesktopOpener::Kind::NoneOnThePath << QByteArray("0");
    QTest::newRow("an opener that cannot start, Russian") << BrokenDesktopOpener::Kind::CannotStart << QByteArray("1");
}

// Where no program can open the folder, a message box says so, naming the folder as the
// folder line shows it, rather than a line on stderr that nobody sees.
void ResultMenuTest::aFolderNoProgramOpensIsReportedInAMessageBox()
{
    QFETCH(BrokenDesktopOpener::Kind, opener);
    QFETCH(QByteArray, language);
    const BrokenDesktopOpener broken(opener);
    QVERIFY(broken.ready());
    Session s;
    s.openWithTheListFocused(language);
    // Has to be announced before the call that warns, and QTest also fails the test when no
    // matching warning arrives. The alternatives allow for different wordings.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"does not support|Unable to detect|Launch failed"_s));
    s.menu(language == "1" ? Russian.last() : English.last());
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Warning);
    QCOMPARE(s.dialogs.last().text, language == "1"
                                        ? u"Ни одна программа не смогла открыть папку %1."_s.arg(s.env.folder())
                                        : u"No program could open the folder %1."_s.arg(s.env.folder()));
}

// Menus and focus need the widget application that QTEST_MAIN creates. The .moc include brings in
// the meta-object code of the Q_OBJECT classes defined in this source.
QTEST_MAIN(ResultMenuTest)
#include "tst_resultmenu.moc"
