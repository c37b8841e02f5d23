#include "Settings.h"
#include "WindowSession.h"

#include <QFile>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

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
    s.env.createFolder("c.jpg");
    s.env.createFile("d.jpeg");
    s.env.createFile("e.jpg.txt");
    s.env.createFile("jpg");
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
    s.env.createFile("caf\xe9.txt");
    QVERIFY(::symlink("nowhere", QFile::encodeName(s.env.path(u"link.txt"_s)).constData()) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(s.env.path(u"pipe.txt"_s)).constData(), 0600) == 0);
    s.open("\"Ext\"=\"txt\"\r\n");
    const WindowProbe window = s.window();
    QCOMPARE(window.lines(), (QStringList{u".hidden.txt"_s, QStringLiteral("caf\uFFFD.txt"), u"folder.txt"_s, u"link.txt"_s,
                                          u"pipe.txt"_s}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("5 files found"));
}

void ListingTest::ordersNamesWithoutRegardToCase()
{
    WindowSession s;
    for (const char* name : {"b.jpg", "C.jpg", "A.jpg", "a_2.jpg", "a1.jpg"})
        s.env.createFile(name);
    s.open();
    QCOMPARE(s.window().lines(), (QStringList{u"A.jpg"_s, u"a1.jpg"_s, u"a_2.jpg"_s, u"b.jpg"_s, u"C.jpg"_s}));
}

void ListingTest::missingFolderListsNothing()
{
    WindowSession s;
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

    window.extBox()->setProgramText(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), QStringList{u"one.jpg"_s});
    QCOMPARE(window.edit(4)->text(), QStringLiteral("1 files found"));

    window.typeExtension(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), (QStringList{u"three.bmp"_s, u"two.bmp"_s}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));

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

    window.typeExtension(QStringLiteral("m"));
    QCOMPARE(edit->text(), QStringLiteral("mp3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("p3"));
    QCOMPARE(window.lines(), QStringList{u"song.mp3"_s});

    window.typeExtension(QStringLiteral("MP"));
    QCOMPARE(edit->text(), QStringLiteral("MP3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("3"));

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
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("a language switch: the count line speaks the new language")
        << QByteArray("RusPanel") << QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s} << QStringLiteral("3 файлов найдено");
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
    s.open("\"Ext\"=\"Txt\"\r\n");
    const WindowProbe window = s.window();
    QCOMPARE(window.infoList()->count(), 0);
    bool acted = false;
    s.whenTheListHolds(1, [&] {
        acted = true;
        if (action == "RusPanel")
            window.clickPanel("RusPanel");
        else
            window.typeExtension(QStringLiteral("b"));
    });

    window.typeExtension(QStringLiteral("j"));

    QVERIFY(acted);
    QCOMPARE(window.lines(), lines);
    QCOMPARE(window.edit(4)->text(), countLine);
    QVERIFY(s.dialogs.shown.isEmpty());
}

QTEST_MAIN(ListingTest)
#include "tst_listing.moc"
