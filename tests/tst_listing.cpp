/*
 * Checks which names the window lists for a folder and an extension, in what order and with what
 * count line, and how listings behave when the user types or the folder changes meanwhile. Tests
 * fill the session's folder first, as opening the window already lists it; later listings come
 * from input in ExtBox or from a direct call of ExtChange(). A listing lets events run while it is
 * under way, so zero-interval timers and whenTheListHolds() can act in the middle of it. Long
 * expected lists are built by sorting the raw names with ntfsNameLess and passing them through
 * shownName().
 */
#include "app/Settings.h"
#include "tests/support/WindowSession.h"

#include "platform/DirectoryListing.h"
#include "platform/ShownNames.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/ReferenceNames.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Matching names of many shapes: cases, Cyrillic, undecodable bytes, names that differ
// only in case, long shared prefixes; and some that do not match, interleaved.
// `beginning`, when given, starts every matching name, in capitals for every other one.
QList<QByteArray> createMixedNames(const TestEnvironment& env, int matching, int others,
                                   const QByteArray& beginning = {})
{
    QList<QByteArray> names;
    for (int k = 0; k < matching; ++k) {
        // Both constants are primes, so the numbers stay distinct for k below 100003 while jumping
        // about: 0, 7919, 15838, and for k = 13 it is 102947 - 100003 = 2944. Files are thus not
        // created in sorted order.
        const QByteArray n = QByteArray::number((k * 7919) % 100003);
        switch (k % 7) {
        case 0:
            names << "Img_" + n + ".JPG";
            break;
        case 1:
            names << "img_" + n + ".jpg";
            break;
        case 2:
            names << QByteArray("Фото_") + n + ".Jpg";
            break;
        // The byte 0xFF occurs in no valid UTF-8 text, so this name cannot be decoded.
        case 3:
            names << "\xff" + n + ".jpg";
            break;
        case 4:
            names << "a very long shared beginning " + n + ".jpg";
            break;
        // Comes in pairs that differ only in case: k = 5 gives x0.jpg and k = 12 gives X0.jpg.
        case 5:
            names << (k % 14 == 5 ? "x" : "X") + QByteArray::number(k / 14) + ".jpg";
            break;
        // Comes in threes with one number: k = 6, 13 and 20 give s, long s and dotless i, each
        // followed by 0.jpg.
        default:
            // Long s and dotless i upcase to ASCII letters: alike in their keys, told apart by bytes.
            names << QByteArray(k % 21 == 6    ? "s"
                                : k % 21 == 13 ? "\xc5\xbf"
                                               : "\xc4\xb1")
                         + QByteArray::number(k / 21) + ".jpg";
            break;
        }
        names.last().prepend(k % 2 ? beginning.toUpper() : beginning);
    }
    // Creates matching and other files in turn until the shorter list runs out, then the rest of
    // the longer one. With no matching names only the .png files are made.
    for (int k = 0; k < std::max(matching, others); ++k) {
        if (k < names.size())
            env.createFile(names[k]);
        if (k < others)
            env.createFile(QByteArray::number(k) + ".png");
    }
    // Sorted only now, after the files were created in their scattered order; callers compare the
    // result with the list as it stands.
    std::sort(names.begin(), names.end(), ntfsNameLess);
    return names;
}

} // namespace

// Each test function, and each data row of it, makes its own WindowSession, so the tests do not
// depend on one another's files or settings.
class ListingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsEveryMatchingEntryWithACountLine_data();
    void listsEveryMatchingEntryWithACountLine();
    void listsHiddenEntriesFoldersAndUndecodableNames();
    void ordersNamesWithoutRegardToCase();
    void missingFolderListsNothing();
    void programmaticTextDoesNotRelistButTypingDoes();
    void typingCompletesFromTheItems();
    void choosingAnItemRelists();
    void largeFoldersListInOrderWithTheirCount_data();
    void largeFoldersListInOrderWithTheirCount();
    void namesAlikeOnceUpcasedListInOrderAcrossRuns();
    void windowAnswersWhileALargeFolderIsRead();
    void typingDuringAListingSupersedesIt_data();
    void typingDuringAListingSupersedesIt();
    void listingAfterAnotherShowsTheFolderAsItIs_data();
    void listingAfterAnotherShowsTheFolderAsItIs();
    void extensionBoxInputs_data();
    void extensionBoxInputs();
    void otherHandlersRunBetweenTwoEntries_data();
    void otherHandlersRunBetweenTwoEntries();
};

void ListingTest::listsEveryMatchingEntryWithACountLine_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("English") << QByteArray("0") << QStringLiteral("3 files found");
    QTest::newRow("Russian") << QByteArray("1") << QStringLiteral("3 файлов найдено");
}

void ListingTest::listsEveryMatchingEntryWithACountLine()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, countLine);
    WindowSession s;
    s.env.createFile("a.jpg");
    s.env.createFile("b.JPG");
    // A folder counts like a file when its name matches. The three names after it must stay out: a
    // longer extension, a jpg that is not the last part, and a name with no dot.
    s.env.createFolder("c.jpg");
    s.env.createFile("d.jpeg");
    s.env.createFile("e.jpg.txt");
    s.env.createFile("jpg");
    // The language digit completes the eight hex digits of the value. The stored Jpg has to match
    // .jpg and .JPG alike.
    s.open("\"Ext\"=\"Jpg\"\r\n\"Language\"=dword:0000000" + language + "\r\n");
    const WindowProbe window = s.window();
    QCOMPARE(window.lines(), (QStringList{u"a.jpg"_s, u"b.JPG"_s, u"c.jpg"_s}));
    QCOMPARE(window.edit(4)->text(), countLine);
    QVERIFY(s.shownAtStart.isEmpty());
}

void ListingTest::listsHiddenEntriesFoldersAndUndecodableNames()
{
    WindowSession s;
    s.env.createFile(".hidden.txt");
    s.env.createFolder("folder.txt");
    // A lone 0xE9 byte is not valid UTF-8; the list is expected to show it as a backslash, an x
    // and the two hex digits.
    s.env.createFile("caf\xe9.txt");
    // The link points to nothing, so it is listed only if the entry itself counts and not its
    // target.
    QVERIFY(::symlink("nowhere", QFile::encodeName(s.env.path(u"link.txt"_s)).constData()) == 0);
    // Opening a pipe for reading normally waits for a writer, so a listing that opened its entries
    // could hang here.
    QVERIFY(::mkfifo(QFile::encodeName(s.env.path(u"pipe.txt"_s)).constData(), 0600) == 0);
    s.open("\"Ext\"=\"txt\"\r\n");
    const WindowProbe window = s.window();
    QCOMPARE(window.lines(), (QStringList{u".hidden.txt"_s, QStringLiteral("caf\\xE9.txt"), u"folder.txt"_s,
                                          u"link.txt"_s, u"pipe.txt"_s}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("5 files found"));
}

void ListingTest::ordersNamesWithoutRegardToCase()
{
    WindowSession s;
    for (const char* name : {"b.jpg", "C.jpg", "A.jpg", "a_2.jpg", "a1.jpg"})
        s.env.createFile(name);
    s.open();
    // Once upcased, the names starting with A are told apart by their second character: the dot
    // (0x2E) comes before 1 (0x31), and that before the underscore (0x5F).
    QCOMPARE(s.window().lines(), (QStringList{u"A.jpg"_s, u"a1.jpg"_s, u"a_2.jpg"_s, u"b.jpg"_s, u"C.jpg"_s}));
}

void ListingTest::missingFolderListsNothing()
{
    WindowSession s;
    // Names a folder that is never created. The path must still appear in the first edit, with an
    // empty list, a zero count and no dialog.
    s.env.writeStoreValues("\"Dir\"=\"" + QFile::encodeName(s.env.path(u"gone"_s)) + "\"\r\n");
    s.start();
    const WindowProbe window = s.window();
    QCOMPARE(window.edit(1)->text(), s.env.path(u"gone"_s));
    QCOMPARE(window.infoList()->count(), 0);
    QCOMPARE(window.edit(4)->text(), QStringLiteral("0 files found"));
    QVERIFY(s.shownAtStart.isEmpty());
}

void ListingTest::programmaticTextDoesNotRelistButTypingDoes()
{
    WindowSession s;
    s.env.createFile("one.jpg");
    s.env.createFile("two.bmp");
    s.env.createFile("three.bmp");
    s.env.createFile("notes");
    s.env.createFolder("bin");
    s.open();
    const WindowProbe window = s.window();
    QCOMPARE(window.lines(), QStringList{u"one.jpg"_s});

    // Changes the text without counting as user input, so the list and the count line still belong
    // to jpg.
    window.extBox()->setProgramText(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), QStringList{u"one.jpg"_s});
    QCOMPARE(window.edit(4)->text(), QStringLiteral("1 files found"));

    window.typeExtension(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), (QStringList{u"three.bmp"_s, u"two.bmp"_s}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));

    // Deleting must not complete the text again: bmp becomes bm, which matches nothing here, and
    // does not jump back to bmp.
    QTest::keyClick(window.extBox(), Qt::Key_Backspace);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("bm"));
    QCOMPARE(window.infoList()->count(), 0);
    QCOMPARE(window.edit(4)->text(), QStringLiteral("0 files found"));

    // An empty box lists the names without a dot.
    QTest::keyClick(window.extBox(), Qt::Key_Backspace);
    QTest::keyClick(window.extBox(), Qt::Key_Backspace);
    QCOMPARE(window.extBox()->currentText(), QString());
    QCOMPARE(window.lines(), (QStringList{u"bin"_s, u"notes"_s}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));
}

void ListingTest::typingCompletesFromTheItems()
{
    WindowSession s;
    s.env.createFile("song.mp3");
    s.env.createFile("m.m");
    s.open();
    const WindowProbe window = s.window();
    QLineEdit* edit = window.extBox()->lineEdit();

    // The first item that fits completes the text, and the added p3 is selected so that further
    // typing replaces it. The listing uses the completed text: song.mp3 is shown and m.m is not.
    window.typeExtension(QStringLiteral("m"));
    QCOMPARE(edit->text(), QStringLiteral("mp3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("p3"));
    QCOMPARE(window.lines(), QStringList{u"song.mp3"_s});

    // Completion keeps the letters as typed and adds only the missing rest, so MP becomes MP3.
    window.typeExtension(QStringLiteral("MP"));
    QCOMPARE(edit->text(), QStringLiteral("MP3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("3"));

    // No item begins with q, so the text stays as typed.
    window.typeExtension(QStringLiteral("q"));
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QCOMPARE(window.infoList()->count(), 0);
}

void ListingTest::choosingAnItemRelists()
{
    WindowSession s;
    s.env.createFile("pic.jpg");
    s.env.createFile("pic.bmp");
    s.open();
    const WindowProbe window = s.window();
    QCOMPARE(window.lines(), QStringList{u"pic.jpg"_s});

    window.extBox()->setFocus();
    // On the closed box, Down chooses the item after Jpg, which is Bmp, and that counts as a
    // change by the user.
    QTest::keyClick(window.extBox(), Qt::Key_Down);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("Bmp"));
    QCOMPARE(window.lines(), QStringList{u"pic.bmp"_s});
    QCOMPARE(Ext, QStringLiteral("Jpg"));

    // Only the rename stores the extension: the next save keeps the one stored before.
    window.clickPanel("RusPanel");
    QCOMPARE(storedValue(s.env.storeText(), "Language"), QByteArray("dword:00000001"));
    QCOMPARE(storedValue(s.env.storeText(), "Ext"), QByteArray("\"Jpg\""));
}

void ListingTest::otherHandlersRunBetweenTwoEntries_data()
{
    // The test clicks the panel for RusPanel and types the letter b for any other action.
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("a language switch: the count line speaks the new language")
        << QByteArray("RusPanel") << QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}
        << QStringLiteral("3 файлов найдено");
    QTest::newRow("typing on: the newer listing replaces the older one")
        << QByteArray("type b") << QStringList{u"x.bmp"_s, u"y.bmp"_s} << QStringLiteral("2 files found");
}

// The listing yields before each entry, and whatever the user does meanwhile runs at once.
void ListingTest::otherHandlersRunBetweenTwoEntries()
{
    QFETCH(QByteArray, action);
    QFETCH(QStringList, lines);
    QFETCH(QString, countLine);
    WindowSession s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "x.bmp", "y.bmp"})
        s.env.createFile(name);
    // Nothing matches Txt, so the list starts empty and the hook below can only be set off by the
    // listing that typing starts.
    s.open("\"Ext\"=\"Txt\"\r\n");
    const WindowProbe window = s.window();
    QCOMPARE(window.infoList()->count(), 0);
    bool acted = false;
    // Acts with a.jpg in the list and the other two still to come, that is, in the middle of the
    // listing.
    s.whenTheListHolds(1, [&] {
        acted = true;
        if (action == "RusPanel")
            window.clickPanel("RusPanel");
        else
            window.typeExtension(QStringLiteral("b"));
    });

    // The letter j is completed to jpg. The call returns once the listing is over, including a
    // newer one started inside it, so the results can be checked straight away.
    window.typeExtension(QStringLiteral("j"));

    QVERIFY(acted);
    QCOMPARE(window.lines(), lines);
    QCOMPARE(window.edit(4)->text(), countLine);
    QVERIFY(s.dialogs.shown.isEmpty());
}

void ListingTest::largeFoldersListInOrderWithTheirCount_data()
{
    // The row sizes lie just below, at and just above the length of a run, where splitting and
    // joining runs could lose or repeat a name. The rows with 3 * run + 7 names go through several
    // runs and do not end on a multiple of the length.
    constexpr int run = MatchingEntryListing::EntriesPerRun;
    QTest::addColumn<int>("matching");
    QTest::addColumn<int>("others");
    QTest::addColumn<QByteArray>("beginning");
    QTest::newRow("a run less one") << run - 1 << 0 << QByteArray();
    QTest::newRow("a run") << run << 0 << QByteArray();
    QTest::newRow("a run and one") << run + 1 << 0 << QByteArray();
    QTest::newRow("several runs among others") << 3 * run + 7 << 2000 << QByteArray();
    QTest::newRow("several runs sharing a beginning") << 3 * run + 7 << 0 << QByteArray("Holiday_");
    // Many entries and no match: the list must be empty and the count line must say 0.
    QTest::newRow("nothing matching in several runs") << 0 << 2 * run + 1 << QByteArray();
}

// However the folder is read, the list shows every matching name once, in NTFS order, and
// the count line counts them.
void ListingTest::largeFoldersListInOrderWithTheirCount()
{
    QFETCH(int, matching);
    QFETCH(int, others);
    QFETCH(QByteArray, beginning);
    WindowSession s;
    const QList<QByteArray> names = createMixedNames(s.env, matching, others, beginning);
    s.open("\"Ext\"=\"jpg\"\r\n");
    const WindowProbe window = s.window();
    // The raw names were sorted as bytes by the reference order; only then are they turned into
    // the text the list shows.
    QStringList expected;
    for (const QByteArray& name : names)
        expected << shownName(name);
    QCOMPARE(window.lines(), expected);
    QCOMPARE(window.edit(4)->text(), QString::number(names.size()) + QStringLiteral(" files found"));
}

// Every run begins and ends with plain names sharing their first eight characters once
// upcased, while a dotless i, which upcases to I, puts bytes beyond ASCII among them in
// names between: those must be ordered by their keys, not by their bytes past the eighth.
void ListingTest::namesAlikeOnceUpcasedListInOrderAcrossRuns()
{
    WindowSession s;
    QList<QByteArray> names;
    // Kept apart from the text around it because a hex escape in a literal takes in every hex
    // digit that follows, and the d and a of "day" are hex digits.
    const QByteArray dotlessI("\xc4\xb1");
    const QList<QByteArray> shapes{"Holiday_0%1.jpg", "HOLIDAY_z%1.jpg", "Hol" + dotlessI + "day_5%1.jpg",
                                   "holiday_5%1.JPG", "Holiday_%1"};
    for (int k = 0; k < 3 * MatchingEntryListing::EntriesPerRun; ++k) {
        // The shapes take turns: k = 0 to 4 give Holiday_00.jpg, HOLIDAY_z1.jpg, the dotless name
        // ending in day_52.jpg, holiday_53.JPG and Holiday_4. Since k is part of each name, the
        // files all differ.
        names << QString::fromUtf8(shapes[k % shapes.size()]).arg(k).toUtf8();
        s.env.createFile(names.last());
    }
    // Drops the fifth shape, which has no extension: its files are in the folder but must not be
    // listed.
    names.removeIf([](const QByteArray& name) { return !name.endsWith(".jpg") && !name.endsWith(".JPG"); });
    std::sort(names.begin(), names.end(), ntfsNameLess);
    s.open("\"Ext\"=\"jpg\"\r\n");
    QStringList expected;
    for (const QByteArray& name : names)
        expected << shownName(name);
    QCOMPARE(s.window().lines(), expected);
}

// A large folder is read a run at a time, with the window answering between runs, before
// the first line is added.
void ListingTest::windowAnswersWhileALargeFolderIsRead()
{
    WindowSession s;
    createMixedNames(s.env, 3 * MatchingEntryListing::EntriesPerRun, 0);
    s.open("\"Ext\"=\"jpg\"\r\n");
    const WindowProbe window = s.window();
    int turnsBeforeTheFirstLine = 0;
    QTimer turn;
    turn.setInterval(0);
    // With an interval of 0 the timer fires whenever the event loop gets a turn. Start-up has
    // already filled the list, so turns count only after the new listing has emptied it and before
    // it adds its first line.
    connect(&turn, &QTimer::timeout, this, [&] {
        if (window.infoList()->count() == 0)
            ++turnsBeforeTheFirstLine;
    });
    // Changed since the start-up's listing, the folder is read again.
    s.env.createFile("other.bmp");
    turn.start();
    // Returns only when the listing is finished, so the timer needs to run just around this call.
    s.form->ExtChange();
    turn.stop();
    // Three runs of matching names must give the event loop at least three turns before a line
    // appears.
    QVERIFY2(turnsBeforeTheFirstLine >= 3, qPrintable(QString::number(turnsBeforeTheFirstLine)));
    QCOMPARE(window.infoList()->count(), 3 * MatchingEntryListing::EntriesPerRun);
}

// Typing during a listing starts a listing of the new text inside it; the older one lets
// go of its folder at once and adds nothing more, whether it was still reading the folder or
// already handing out its lines.
void ListingTest::typingDuringAListingSupersedesIt_data()
{
    // With 0 the hook acts before a line is added, while the folder is still being read; with 5 it
    // acts once five lines are in.
    QTest::addColumn<int>("linesWhenTyped");
    QTest::newRow("while reading") << 0;
    QTest::newRow("while handing out") << 5;
}

void ListingTest::typingDuringAListingSupersedesIt()
{
    QFETCH(int, linesWhenTyped);
    WindowSession s;
    createMixedNames(s.env, 2 * MatchingEntryListing::EntriesPerRun, 0);
    for (const char* name : {"a.bmp", "B.bmp", "c.BMP"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n");
    const WindowProbe window = s.window();
    // The highest number of descriptors open on the folder at any sample. The timer also fires
    // inside the newer listing, so a folder still held by the older one would show up as 2.
    int mostDescriptors = 0;
    QTimer sample;
    sample.setInterval(0);
    connect(&sample, &QTimer::timeout, this,
            [&] { mostDescriptors = std::max(mostDescriptors, descriptorsOn(s.env.folder())); });
    bool typed = false;
    s.whenTheListHolds(linesWhenTyped, [&] {
        if (typed)
            return;
        window.typeExtension(QStringLiteral("bmp"));
        typed = true;
    });
    sample.start();
    // Lists jpg afresh, as the start-up's listing is already over. The hook types in the middle of
    // it, and the call returns after both listings have ended.
    s.form->ExtChange();
    sample.stop();
    QVERIFY(typed);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("bmp"));
    QCOMPARE(window.lines(), (QStringList{u"a.bmp"_s, u"B.bmp"_s, u"c.BMP"_s}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("3 files found"));
    QCOMPARE(mostDescriptors, 1); // the listing under way holds the folder, the superseded one no longer
    // A finished listing keeps no descriptor on the folder.
    QCOMPARE(descriptorsOn(s.env.folder()), 0);
}

// A listing that follows another of the same folder, whether that one was still reading,
// handing out its lines or done, shows what the folder holds now for its own extension: the
// earlier read serves it only where it kept every name the new extension matches and the
// folder's names have not changed since.
void ListingTest::listingAfterAnotherShowsTheFolderAsItIs_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("linesWhenTyped"); // -1: once the first listing is done
    QTest::addColumn<bool>("folderChanged"); // just before the second listing
    QTest::newRow("done, the same") << u"jpg"_s << u"jpg"_s << -1 << false;
    // A read for j* kept all the .jpg names, so it can serve JPG; case makes no difference to the
    // match.
    QTest::newRow("done, fewer names") << u"j*"_s << u"JPG"_s << -1 << false;
    // The reverse case: the read for jpg left out names such as a.jpeg, which jp* matches, so it
    // is not enough.
    QTest::newRow("done, more names") << u"jpg"_s << u"jp*"_s << -1 << false;
    // A semicolon separates alternatives, and both of them lie within jp*.
    QTest::newRow("done, a list within") << u"jp*"_s << u"jpeg;jpg"_s << -1 << false;
    QTest::newRow("done, another") << u"jpg"_s << u"bmp"_s << -1 << false;
    QTest::newRow("done, the folder changed") << u"jpg"_s << u"jpg"_s << -1 << true;
    // The two texts differ but match the same names, so the second listing is a new one with an
    // equal result.
    QTest::newRow("reading, the same names") << u"jpg*"_s << u"jpg**"_s << 0 << false;
    QTest::newRow("reading, fewer names") << u"j*"_s << u"j?g"_s << 0 << false;
    QTest::newRow("reading, the folder changed") << u"j*"_s << u"jpg"_s << 0 << true;
    QTest::newRow("handing out, the same names") << u"jpg*"_s << u"jpg**"_s << 5 << false;
    QTest::newRow("handing out, fewer names") << u"*"_s << u"jpeg"_s << 5 << false;
    QTest::newRow("handing out, the folder changed") << u"*"_s << u"*g"_s << 5 << true;
}

void ListingTest::listingAfterAnotherShowsTheFolderAsItIs()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, linesWhenTyped);
    QFETCH(bool, folderChanged);
    WindowSession s;
    createMixedNames(s.env, 2 * MatchingEntryListing::EntriesPerRun, 3);
    // Near misses that tell the patterns apart: c.jpgx fits jpg* but not jpg, a.jpeg fits jp* but
    // not j?g, and e has no extension at all.
    for (const char* name : {"a.jpeg", "B.JPEG", "c.jpgx", "d.bmp", "e", "f.JPG.jpg"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"" + first.toUtf8() + "\"\r\n");
    const WindowProbe window = s.window();
    // The new files are created before the second listing starts, so they must appear in it
    // wherever they match. Setting the text from the program starts no listing, which leaves
    // ExtChange() to start exactly one.
    const auto listSecond = [&] {
        if (folderChanged)
            for (const char* name : {"new.jpg", "new.jpeg", "new"})
                s.env.createFile(name);
        window.extBox()->setProgramText(second);
        s.form->ExtChange();
    };
    bool listed = linesWhenTyped < 0;
    if (listed) {
        listSecond();
    } else {
        s.whenTheListHolds(linesWhenTyped, [&] {
            if (!listed) {
                // Set before the second listing begins, so that a call of the hook from inside
                // that listing does nothing.
                listed = true;
                listSecond();
            }
        });
        // The start-up's listing is over, so the first extension is listed once more to give the
        // hook a listing to interrupt.
        s.form->ExtChange();
    }
    QVERIFY(listed);
    // The expected names come from the folder as it now stands, filtered by the second extension,
    // so they include files added on the way.
    QList<QByteArray> expected = s.env.entries();
    expected.removeIf([&second](const QByteArray& name) { return !nameMatchesExtension(name, second); });
    std::sort(expected.begin(), expected.end(), ntfsNameLess);
    QStringList lines;
    for (const QByteArray& name : expected)
        lines << shownName(name);
    QCOMPARE(window.lines(), lines);
    QCOMPARE(window.edit(4)->text(), QString::number(lines.size()) + u" files found"_s);
}

namespace {

// One step of what a user (or the program) does to ExtBox: "type:<text>", "key:<name>",
// "select:<start>,<length>", "clipboard:<text>", "program:<text>", "mouse:<item>",
// "popup:<item>" (chosen in the open list with the keyboard), "focusout".
void perform(const WindowProbe& window, const QString& step)
{
    ExtComboBox* box = window.extBox();
    QLineEdit* edit = box->lineEdit();
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon, so an argument may contain colons itself. A step
    // without one, such as focusout, has an empty argument.
    const QString argument = step.section(QLatin1Char(':'), 1);
    const auto itemRow = [box](const QString& text) { return box->findText(text); };
    if (verb == QLatin1String("type")) {
        QTest::keyClicks(box, argument);
    } else if (verb == QLatin1String("key")) {
        static const QHash<QString, QKeyCombination> keys{
            {QStringLiteral("Backspace"), Qt::Key_Backspace},
            {QStringLiteral("Delete"), Qt::Key_Delete},
            {QStringLiteral("Home"), Qt::Key_Home},
            {QStringLiteral("Down"), Qt::Key_Down},
            {QStringLiteral("Enter"), Qt::Key_Return},
            {QStringLiteral("SelectAll"), Qt::ControlModifier | Qt::Key_A},
            {QStringLiteral("Paste"), Qt::ControlModifier | Qt::Key_V},
            {QStringLiteral("Cut"), Qt::ControlModifier | Qt::Key_X},
            {QStringLiteral("Undo"), Qt::ControlModifier | Qt::Key_Z},
            {QStringLiteral("Redo"), Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z},
        };
        // A failed check returns from perform() alone; the test is marked as failed, but the
        // caller goes on with its next step.
        QVERIFY2(keys.contains(argument), qPrintable(argument));
        const QKeyCombination key = keys.value(argument);
        QTest::keyClick(box, key.key(), key.keyboardModifiers());
    } else if (verb == QLatin1String("select")) {
        edit->setSelection(argument.section(QLatin1Char(','), 0, 0).toInt(),
                           argument.section(QLatin1Char(','), 1).toInt());
    } else if (verb == QLatin1String("clipboard")) {
        QApplication::clipboard()->setText(argument);
    } else if (verb == QLatin1String("program")) {
        box->setProgramText(argument);
    } else if (verb == QLatin1String("mouse")) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        // visualRect() gives viewport coordinates, which is why the move and the click are sent to
        // the viewport and not to the view.
        const QPoint point = list->visualRect(box->model()->index(itemRow(argument), 0)).center();
        QTest::mouseMove(list->viewport(), point);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QTRY_VERIFY(!list->isVisible());
    } else if (verb == QLatin1String("popup")) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        // Moves downwards only, from the current item, so a row must name an item at or below it,
        // as Ico is below Jpg.
        while (list->currentIndex().row() < itemRow(argument))
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
    } else if (verb == QLatin1String("focusout")) {
        // The focus has to go to another control for the box to lose it; the Tab reason makes it
        // look like a move by keyboard.
        window.edit(2)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!box->hasFocus());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

void ListingTest::extensionBoxInputs_data()
{
    QTest::addColumn<QByteArray>("storedExt");
    QTest::addColumn<QStringList>("before"); // steps whose changes are not counted
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<int>("runs"); // how many times ExtChange runs
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    // Selects the stored text, so that the next typed or pasted text replaces it instead of being
    // added to it.
    const QStringList all{QStringLiteral("key:SelectAll")};
    QTest::newRow("typed, completing") << QByteArray("Jpg") << all << QStringList{u"type:b"_s} << 1 << u"bmp"_s
                                       << u"mp"_s;
    QTest::newRow("typed, not completing")
        << QByteArray("Jpg") << all << QStringList{u"type:q"_s} << 1 << u"q"_s << u""_s;
    // The box holds bmp with mp selected. Typing m replaces the selection, giving bm, which is
    // completed to bmp again: the text is the same as before, so nothing runs, and only the
    // selection shrinks to p.
    QTest::newRow("typed, completing to the selected item")
        << QByteArray("Jpg") << (all + QStringList{u"type:b"_s}) << QStringList{u"type:m"_s} << 0 << u"bmp"_s << u"p"_s;
    // Removes just the selected mp and leaves b, without completing it again.
    QTest::newRow("Backspace") << QByteArray("Jpg") << (all + QStringList{u"type:b"_s})
                               << QStringList{u"key:Backspace"_s} << 1 << u"b"_s << u""_s;
    QTest::newRow("Delete") << QByteArray("Jpg") << QStringList{u"key:Home"_s} << QStringList{u"key:Delete"_s} << 1
                            << u"pg"_s << u""_s;
    // Pasted text is not completed: b stays b, although typing the same letter gives bmp.
    QTest::newRow("paste") << QByteArray("Jpg") << (all + QStringList{u"clipboard:b"_s}) << QStringList{u"key:Paste"_s}
                           << 1 << u"b"_s << u""_s;
    // The selection starts at 1 and is 2 long, so p3 is cut from Mp3 and M remains.
    QTest::newRow("cut") << QByteArray("Jpg") << QStringList{u"program:Mp3"_s, u"select:1,2"_s}
                         << QStringList{u"key:Cut"_s} << 1 << u"M"_s << u""_s;
    // Typing x replaces the selected g, and no item completes it. Undo brings g back, selected as
    // it was.
    QTest::newRow("undo") << QByteArray("Jpg") << QStringList{u"program:g"_s, u"key:SelectAll"_s, u"type:x"_s}
                          << QStringList{u"key:Undo"_s} << 1 << u"g"_s << u"g"_s;
    QTest::newRow("redo") << QByteArray(
        "Jpg") << QStringList{u"program:x"_s, u"key:SelectAll"_s, u"clipboard:m"_s, u"key:Paste"_s, u"key:Undo"_s}
                          << QStringList{u"key:Redo"_s} << 1 << u"m"_s << u""_s;
    QTest::newRow("item chosen with the mouse")
        << QByteArray("Jpg") << QStringList() << QStringList{u"mouse:Gif"_s} << 1 << u"Gif"_s << u""_s;
    QTest::newRow("next item with the keyboard")
        << QByteArray("Jpg") << QStringList() << QStringList{u"key:Down"_s} << 1 << u"Bmp"_s << u""_s;
    QTest::newRow("item chosen in the list with the keyboard")
        << QByteArray("Jpg") << QStringList() << QStringList{u"popup:Ico"_s} << 1 << u"Ico"_s << u""_s;
    // Leaving the box, or pressing Enter in it as in the next row, changes no text and so must not
    // list again.
    QTest::newRow("focus out") << QByteArray("Bmp") << QStringList() << QStringList{u"focusout"_s} << 0 << u"Bmp"_s
                               << u""_s;
    QTest::newRow("Enter") << QByteArray("Bmp") << QStringList() << QStringList{u"key:Enter"_s} << 0 << u"Bmp"_s
                           << u""_s;
    QTest::newRow("text set by the program")
        << QByteArray("Jpg") << QStringList() << QStringList{u"program:Gif"_s} << 0 << u"Gif"_s << u""_s;
}

void ListingTest::extensionBoxInputs()
{
    QFETCH(QByteArray, storedExt);
    QFETCH(QStringList, before);
    QFETCH(QStringList, input);
    QFETCH(int, runs);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    WindowSession s;
    s.env.createFile("a.bmp");
    s.open("\"Ext\"=\"" + storedExt + "\"\r\n");
    // The window has to be active before the box can take the focus that the key steps rely on.
    QVERIFY(s.window().showActive());
    const WindowProbe window = s.window();
    window.extBox()->setFocus();
    QTRY_VERIFY(window.extBox()->hasFocus());
    for (const QString& step : before)
        perform(window, step);

    // Attached only after the preparing steps, so that their changes are not counted.
    QSignalSpy changes(window.extBox(), &ExtComboBox::textChangedByUser);
    // Emptied so that any text found here later proves that a listing ran; the signal count alone
    // would only show that a change was reported.
    window.edit(4)->clear();
    for (const QString& step : input)
        perform(window, step);

    QCOMPARE(changes.count(), runs);
    QCOMPARE(!window.edit(4)->text().isEmpty(), runs > 0); // the listing ran
    QCOMPARE(window.extBox()->currentText(), text);
    QCOMPARE(window.extBox()->lineEdit()->selectedText(), selected);
    QVERIFY(s.dialogs.shown.isEmpty());
}

QTEST_MAIN(ListingTest)
#include "tst_listing.moc"
