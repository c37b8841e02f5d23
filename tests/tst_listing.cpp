#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include <QFile>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TForm1> openOn(const TestEnvironment& env, ScriptedDialogs& dialogs, const QByteArray& extraValues = {})
{
    env.writeStoreForFolder(extraValues);
    return std::make_unique<TForm1>(&dialogs);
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

QTEST_MAIN(ListingTest)
#include "tst_listing.moc"
