#include "Settings.h"
#include "WindowSession.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

// Names are bytes: a rename must reach each entry by its real name, whatever that name
// holds, log it in a readable form, and touch nothing else in the folder.
class HostileNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { RenameInProgress = false; }

    void entryIsRenamedOrSkippedByItsBytes_data();
    void entryIsRenamedOrSkippedByItsBytes();
    void namesThatLookAlikeAreEachRenamed();
    void nameOrSeparatorNamingAPathMovesNothing_data();
    void nameOrSeparatorNamingAPathMovesNothing();
};

namespace {

const QByteArray Contents = "the picture itself\n";

// The main window on the scratch folder with the given common name and separator (switched
// on), showing the entries that end in ".jpg".
struct RenameSession : WindowSession {
    void openForSeries(const QString& commonName, const QString& separator)
    {
        openForRename("jpg", separator.toUtf8());
        setCommonName(commonName);
        window().separatorCheck()->setChecked(true);
    }
    QStringList renameAndReadLog()
    {
        rename();
        return window().lines();
    }
};

// Entries every case shares with the entry under test; none of them may change.
void createBystanders(const TestEnvironment& env)
{
    env.createFile("notes.txt", "not a picture");
    env.createFolder("album");
    QFile inside(env.path(QStringLiteral("album/inside.jpg")));
    QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write("in a subfolder") == 14);
}

QString fffd(int count)
{
    return QString(count, QChar(0xFFFD));
}

} // namespace

void HostileNamesTest::entryIsRenamedOrSkippedByItsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown"); // how the log shows the old name
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<bool>("renamed");

    const QString holiday = QStringLiteral("Holiday");
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };

    QTest::newRow("newline") << QByteArray("line\nbreak.jpg") << text("line\nbreak.jpg") << holiday << true;
    QTest::newRow("carriage return") << QByteArray("cr\r.jpg") << text("cr\r.jpg") << holiday << true;
    QTest::newRow("tab") << QByteArray("tab\there.jpg") << text("tab\there.jpg") << holiday << true;
    QTest::newRow("terminal escape") << QByteArray("\x1b[31mred\x1b[0m.jpg") << text("\x1b[31mred\x1b[0m.jpg")
                                     << holiday << true;
    QTest::newRow("bell, backspace, delete") << QByteArray("\a\b\x7f.jpg") << text("\a\b\x7f.jpg") << holiday << true;
    QTest::newRow("C1 control NEL") << QByteArray("nel\xc2\x85.jpg") << text("nel\xc2\x85.jpg") << holiday << true;
    QTest::newRow("byte 0xff") << QByteArray("bad\xff.jpg") << QString(u"bad"_s + fffd(1) + u".jpg"_s) << holiday
                               << true;
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9.jpg") << QString(u"caf"_s + fffd(1) + u".jpg"_s) << holiday
                                     << true;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.jpg") << QString(fffd(2) + u".jpg"_s) << holiday << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.jpg") << QString(fffd(3) + u".jpg"_s) << holiday
                                       << true;
    QTest::newRow("leading dash") << QByteArray("-rf.jpg") << text("-rf.jpg") << holiday << true;
    QTest::newRow("leading double dash") << QByteArray("--help.jpg") << text("--help.jpg") << holiday << true;
    QTest::newRow("leading dot") << QByteArray(".hidden.jpg") << text(".hidden.jpg") << holiday << true;
    QTest::newRow("only the extension") << QByteArray(".jpg") << text(".jpg") << holiday << true;
    QTest::newRow("backslash") << QByteArray("a\\b.jpg") << text("a\\b.jpg") << holiday << true;
    QTest::newRow("right-to-left override")
        << QByteArray("photo\xe2\x80\xaegpj.jpg") << text("photo\xe2\x80\xaegpj.jpg") << holiday << true;
    QTest::newRow("only spaces before the extension") << QByteArray("   .jpg") << text("   .jpg") << holiday << true;
    const QByteArray longest = QByteArray(251, 'a') + ".jpg";
    QTest::newRow("255-byte name") << longest << QString::fromLatin1(longest) << holiday << true;
    // "_001.jpg" is 8 bytes.
    QTest::newRow("new name of 255 bytes")
        << QByteArray("short.jpg") << text("short.jpg") << QString(247, QLatin1Char('x')) << true;
    QTest::newRow("new name of 256 bytes")
        << QByteArray("short.jpg") << text("short.jpg") << QString(248, QLatin1Char('x')) << false;
    QTest::newRow("new name of 256 bytes in 132 characters")
        << QByteArray("short.jpg") << text("short.jpg") << QString(124, QChar(0x044F)) << false;
    // A NUL would cut the new name short where the file system reads it.
    QTest::newRow("NUL in the common name")
        << QByteArray("short.jpg") << text("short.jpg")
        << QString(QStringLiteral("Holi") + QChar(0) + QStringLiteral("day")) << false;
    QTest::newRow("already its new name")
        << QByteArray("Holiday_001.jpg") << text("Holiday_001.jpg") << holiday << false;
}

void HostileNamesTest::entryIsRenamedOrSkippedByItsBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QString, commonName);
    QFETCH(bool, renamed);

    RenameSession s;
    createBystanders(s.env);
    if (QTest::currentTestFailed())
        return;
    s.env.createFile(name, Contents);
    const QList<QByteArray> before = s.env.entries();

    s.openForSeries(commonName, QStringLiteral("_"));
    const QString newName = commonName + QStringLiteral("_001.jpg");
    const QStringList log = s.renameAndReadLog();

    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 0);
    const QStringList expectedLog{shown + QStringLiteral("...") + newName
                                      + (renamed ? QStringLiteral(" - Ok") : QStringLiteral(" - Skip")),
                                  renamed ? QStringLiteral("1 file(s) were renamed, 0 skipped.")
                                          : QStringLiteral("0 file(s) were renamed, 1 skipped.")};
    QCOMPARE(log, expectedLog);

    QList<QByteArray> expected = before;
    if (renamed) {
        expected.removeOne(name);
        expected.append(newName.toUtf8());
        std::sort(expected.begin(), expected.end());
    }
    QCOMPARE(s.env.entries(), expected);
    QCOMPARE(s.env.contents(renamed ? newName.toUtf8() : name), Contents);
    QCOMPARE(s.env.contents("notes.txt"), QByteArray("not a picture"));
    QCOMPARE(s.env.contents("album/inside.jpg"), QByteArray("in a subfolder"));
}

// Three names that differ only in bytes that are not UTF-8 all show the same, yet each
// is its own entry and is renamed as such.
void HostileNamesTest::namesThatLookAlikeAreEachRenamed()
{
    RenameSession s;
    const QList<QByteArray> names{"a\xff.jpg", "a\xfe.jpg", "a\xef\xbf\xbd.jpg"};
    for (const QByteArray& name : names)
        s.env.createFile(name, "contents of " + name);

    s.openForSeries(QStringLiteral("Holiday"), QStringLiteral("_"));
    const QStringList log = s.renameAndReadLog();

    const QString shown = QStringLiteral("a") + fffd(1) + QStringLiteral(".jpg");
    QCOMPARE(log, QStringList({shown + QStringLiteral("...Holiday_001.jpg - Ok"),
                               shown + QStringLiteral("...Holiday_002.jpg - Ok"),
                               shown + QStringLiteral("...Holiday_003.jpg - Ok"),
                               QStringLiteral("3 file(s) were renamed, 0 skipped.")}));
    QCOMPARE(s.env.entries(), QList<QByteArray>({"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_003.jpg"}));
    QList<QByteArray> contents;
    for (const QByteArray& name : s.env.entries())
        contents.append(s.env.contents(name));
    std::sort(contents.begin(), contents.end());
    QList<QByteArray> expected;
    for (const QByteArray& name : names)
        expected.append("contents of " + name);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(contents, expected);
}

void HostileNamesTest::nameOrSeparatorNamingAPathMovesNothing_data()
{
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("separator");

    QTest::newRow("name leads to the parent") << QStringLiteral("../escaped") << QStringLiteral("_");
    QTest::newRow("name leads into a subfolder") << QStringLiteral("album/moved") << QStringLiteral("_");
    QTest::newRow("name is an absolute path") << QStringLiteral("/tmp/moved") << QStringLiteral("_");
    QTest::newRow("separator is a slash") << QStringLiteral("album") << QStringLiteral("/");
}

// Whatever is typed, a rename keeps every entry in its folder.
void HostileNamesTest::nameOrSeparatorNamingAPathMovesNothing()
{
    QFETCH(QString, commonName);
    QFETCH(QString, separator);

    RenameSession s;
    createBystanders(s.env);
    if (QTest::currentTestFailed())
        return;
    s.env.createFile("IMG_1.jpg", Contents);
    const QList<QByteArray> before = s.env.entries();
    const QStringList albumBefore =
        QDir(s.env.path(QStringLiteral("album"))).entryList(QDir::AllEntries | QDir::Hidden);

    s.openForSeries(commonName, separator);
    s.renameAndReadLog();

    QCOMPARE(s.env.entries(), before);
    QCOMPARE(s.env.contents("IMG_1.jpg"), Contents);
    QCOMPARE(QDir(s.env.path(QStringLiteral("album"))).entryList(QDir::AllEntries | QDir::Hidden), albumBefore);
    QVERIFY(!QFile::exists(s.env.folder() + QStringLiteral("/../escaped_001.jpg")));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/moved_001.jpg")));
}

QTEST_MAIN(HostileNamesTest)
#include "tst_hostile_names.moc"
