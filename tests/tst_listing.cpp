#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include "DirectoryListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TForm1> openOn(const TestEnvironment& env, ScriptedDialogs& dialogs, const QByteArray& extraValues = {})
{
    env.writeStoreForFolder(extraValues);
    return std::make_unique<TForm1>(&dialogs);
}

// Matching names of many shapes: cases, Cyrillic, undecodable bytes, names that differ
// only in case, long shared prefixes; and some that do not match, interleaved.
QList<QByteArray> createMixedNames(const TestEnvironment& env, int matching, int others)
{
    QList<QByteArray> names;
    for (int k = 0; k < matching; ++k) {
        const QByteArray n = QByteArray::number((k * 7919) % 100003);
        switch (k % 6) {
        case 0: names << "Img_" + n + ".JPG"; break;
        case 1: names << "img_" + n + ".jpg"; break;
        case 2: names << QByteArray("Фото_") + n + ".Jpg"; break;
        case 3: names << "\xff" + n + ".jpg"; break;
        case 4: names << "a very long shared beginning " + n + ".jpg"; break;
        default: names << (k % 12 == 5 ? "x" : "X") + QByteArray::number(k / 12) + ".jpg"; break;
        }
    }
    for (int k = 0; k < std::max(matching, others); ++k) {
        if (k < names.size())
            env.createFile(names[k]);
        if (k < others)
            env.createFile(QByteArray::number(k) + ".png");
    }
    std::sort(names.begin(), names.end(), ntfsNameLess);
    return names;
}

// Descriptors of this process open on the folder.
int descriptorsOn(const QString& folder)
{
    const QString target = QFileInfo(folder).canonicalFilePath();
    int count = 0;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd) == target)
            ++count;
    }
    return count;
}

} // namespace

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
    void windowAnswersWhileALargeFolderIsRead();
    void typingDuringAListingSupersedesIt();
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
    TestEnvironment env;
    env.createFile("a.jpg");
    env.createFile("b.JPG");
    env.createFolder("c.jpg");
    env.createFile("d.jpeg");
    env.createFile("e.jpg.txt");
    env.createFile("jpg");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"Jpg\"\r\n\"Language\"=dword:0000000" + language + "\r\n");
    WindowProbe window{*form};
    QCOMPARE(window.lines(), (QStringList{"a.jpg", "b.JPG", "c.jpg"}));
    QCOMPARE(window.edit(4)->text(), countLine);
    QVERIFY(dialogs.shown.isEmpty());
}

void ListingTest::listsHiddenEntriesFoldersAndUndecodableNames()
{
    TestEnvironment env;
    env.createFile(".hidden.txt");
    env.createFolder("folder.txt");
    env.createFile("caf\xe9.txt");
    QVERIFY(::symlink("nowhere", QFile::encodeName(env.path("link.txt")).constData()) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(env.path("pipe.txt")).constData(), 0600) == 0);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"txt\"\r\n");
    WindowProbe window{*form};
    QCOMPARE(window.lines(), (QStringList{".hidden.txt", QStringLiteral("caf\uFFFD.txt"), "folder.txt", "link.txt",
                                          "pipe.txt"}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("5 files found"));
}

void ListingTest::ordersNamesWithoutRegardToCase()
{
    TestEnvironment env;
    for (const char* name : {"b.jpg", "C.jpg", "A.jpg", "a_2.jpg", "a1.jpg"})
        env.createFile(name);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    QCOMPARE(WindowProbe{*form}.lines(), (QStringList{"A.jpg", "a1.jpg", "a_2.jpg", "b.jpg", "C.jpg"}));
}

void ListingTest::missingFolderListsNothing()
{
    TestEnvironment env;
    env.writeStoreValues("\"Dir\"=\"" + QFile::encodeName(env.path("gone")) + "\"\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QCOMPARE(window.edit(1)->text(), env.path("gone"));
    QCOMPARE(window.infoList()->count(), 0);
    QCOMPARE(window.edit(4)->text(), QStringLiteral("0 files found"));
    QVERIFY(dialogs.shown.isEmpty());
}

void ListingTest::programmaticTextDoesNotRelistButTypingDoes()
{
    TestEnvironment env;
    env.createFile("one.jpg");
    env.createFile("two.bmp");
    env.createFile("three.bmp");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    WindowProbe window{*form};
    QCOMPARE(window.lines(), QStringList{"one.jpg"});

    window.extBox()->setProgramText(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), QStringList{"one.jpg"});
    QCOMPARE(window.edit(4)->text(), QStringLiteral("1 files found"));

    window.typeExtension(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), (QStringList{"three.bmp", "two.bmp"}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));

    QTest::keyClick(window.extBox(), Qt::Key_Backspace);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("bm"));
    QCOMPARE(window.infoList()->count(), 0);
    QCOMPARE(window.edit(4)->text(), QStringLiteral("0 files found"));
}

void ListingTest::typingCompletesFromTheItems()
{
    TestEnvironment env;
    env.createFile("song.mp3");
    env.createFile("m.m");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    WindowProbe window{*form};
    QLineEdit* edit = window.extBox()->lineEdit();

    window.typeExtension(QStringLiteral("m"));
    QCOMPARE(edit->text(), QStringLiteral("mp3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("p3"));
    QCOMPARE(window.lines(), QStringList{"song.mp3"});

    window.typeExtension(QStringLiteral("MP"));
    QCOMPARE(edit->text(), QStringLiteral("MP3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("3"));

    window.typeExtension(QStringLiteral("q"));
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QCOMPARE(window.infoList()->count(), 0);
}

void ListingTest::choosingAnItemRelists()
{
    TestEnvironment env;
    env.createFile("pic.jpg");
    env.createFile("pic.bmp");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    WindowProbe window{*form};
    QCOMPARE(window.lines(), QStringList{"pic.jpg"});

    window.extBox()->setFocus();
    QTest::keyClick(window.extBox(), Qt::Key_Down);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("Bmp"));
    QCOMPARE(window.lines(), QStringList{"pic.bmp"});
    QCOMPARE(Ext, QStringLiteral("Jpg"));
}

void ListingTest::largeFoldersListInOrderWithTheirCount_data()
{
    constexpr int run = MatchingEntryListing::EntriesPerRun;
    QTest::addColumn<int>("matching");
    QTest::addColumn<int>("others");
    QTest::newRow("a run less one") << run - 1 << 0;
    QTest::newRow("a run") << run << 0;
    QTest::newRow("a run and one") << run + 1 << 0;
    QTest::newRow("several runs among others") << 3 * run + 7 << 2000;
    QTest::newRow("nothing matching in several runs") << 0 << 2 * run + 1;
}

// However the folder is read, the list shows every matching name once, in NTFS order, and
// the count line counts them.
void ListingTest::largeFoldersListInOrderWithTheirCount()
{
    QFETCH(int, matching);
    QFETCH(int, others);
    TestEnvironment env;
    const QList<QByteArray> names = createMixedNames(env, matching, others);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"jpg\"\r\n");
    WindowProbe window{*form};
    QStringList expected;
    for (const QByteArray& name : names)
        expected << displayName(name);
    QCOMPARE(window.lines(), expected);
    QCOMPARE(window.edit(4)->text(), QString::number(names.size()) + QStringLiteral(" files found"));
}

// A large folder is read a run at a time, with the window answering between runs, before
// the first line is added.
void ListingTest::windowAnswersWhileALargeFolderIsRead()
{
    TestEnvironment env;
    createMixedNames(env, 3 * MatchingEntryListing::EntriesPerRun, 0);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"jpg\"\r\n");
    WindowProbe window{*form};
    int turnsBeforeTheFirstLine = 0;
    QTimer turn;
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [&] {
        if (window.infoList()->count() == 0)
            ++turnsBeforeTheFirstLine;
    });
    turn.start();
    form->ExtChange();
    turn.stop();
    QVERIFY2(turnsBeforeTheFirstLine >= 3, qPrintable(QString::number(turnsBeforeTheFirstLine)));
    QCOMPARE(window.infoList()->count(), 3 * MatchingEntryListing::EntriesPerRun);
}

// Typing during a listing starts a listing of the new text inside it; the older one lets
// go of its folder at once and adds nothing more.
void ListingTest::typingDuringAListingSupersedesIt()
{
    TestEnvironment env;
    createMixedNames(env, 2 * MatchingEntryListing::EntriesPerRun, 0);
    for (const char* name : {"a.bmp", "B.bmp", "c.BMP"})
        env.createFile(name);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"jpg\"\r\n");
    WindowProbe window{*form};
    int mostDescriptors = 0;
    QTimer sample;
    sample.setInterval(0);
    connect(&sample, &QTimer::timeout, this, [&] { mostDescriptors = std::max(mostDescriptors, descriptorsOn(env.folder())); });
    bool typed = false;
    QTimer::singleShot(0, this, [&] {
        window.typeExtension(QStringLiteral("bmp"));
        typed = true;
    });
    sample.start();
    form->ExtChange();
    sample.stop();
    QVERIFY(typed);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("bmp"));
    QCOMPARE(window.lines(), (QStringList{"a.bmp", "B.bmp", "c.BMP"}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("3 files found"));
    QVERIFY2(mostDescriptors <= 1, qPrintable(QString::number(mostDescriptors)));
    QCOMPARE(descriptorsOn(env.folder()), 0);
}

QTEST_MAIN(ListingTest)
#include "tst_listing.moc"
