#include "app/Settings.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/FileSystemShimMode.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/WindowSession.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// What happens to the folder between the run and its undo.
enum class Change { None, SecondRun, SecondRunRenamesNothing, BehindTheProgramsBack, FolderGone, FolderReplaced };

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

struct Session : WindowSession {
    QString folder; // the working folder: a folder inside the scratch one, so it can go

    // `folderMade`: "Photos" is there already (a file system mounted on it).
    void openOnPhotos(const QList<QByteArray>& names, const QByteArray& language = "0", bool folderMade = false)
    {
        if (!folderMade)
            env.createFolder("Photos");
        folder = env.path(QStringLiteral("Photos"));
        for (const QByteArray& name : names)
            create(name, name);
        env.writeStoreValues("\"Dir\"=\"" + QFile::encodeName(folder)
                             + "\"\r\n\"Ext\"=\"jpg\"\r\n"
                               "\"Separator\"=\"_\"\r\n\"Language\"=dword:0000000"
                             + language + "\r\n");
        form = std::make_unique<TForm1>(&dialogs);
        form->show();
        window().infoList()->setFocus();
    }
    QString path(const QByteArray& name) const { return folder + QLatin1Char('/') + QFile::decodeName(name); }
    void create(const QByteArray& name, const QByteArray& contents) const
    {
        env.createFile("Photos/" + name, contents);
    }
    void rename(const QString& commonName = QStringLiteral("H")) const
    {
        window().edit(2)->setText(commonName);
        window().button("RenameButton")->click();
    }
    MenuSeen undo() const
    {
        return useContextMenu([this] { openListMenu(window().infoList(), MenuOpening::ShiftF10); },
                              language() == 1 ? QStringLiteral("Отменить последнее переименование")
                                              : QStringLiteral("Undo last rename"));
    }
    int language() const { return form->Language; }
    bool undoOffered() const
    {
        const MenuSeen seen = useContextMenu([this] { openListMenu(window().infoList(), MenuOpening::ShiftF10); });
        qsizetype undo = seen.texts.indexOf(QStringLiteral("Undo last rename"));
        if (undo < 0)
            undo = seen.texts.indexOf(QStringLiteral("Отменить последнее переименование"));
        return undo >= 0 && seen.enabled.value(undo);
    }
    // "name=contents" of every entry in the working folder, sorted by name.
    QStringList contents() const
    {
        QStringList found;
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            QFile file(dir.filePath(name));
            found << name + QLatin1Char('=') + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        return found;
    }
};

} // namespace

Q_DECLARE_METATYPE(Change)

class UndoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void undoPutsBackWhatNobodyTouched_data();
    void undoPutsBackWhatNobodyTouched();
    void answeringNoKeepsEverything();
    void undoThatCutsAListingShortWritesItsCountLine();
    void undoLooksAtEachEntryWhereDirectoryReadsGiveNoInodes();
    void undoSkipsANewFileGivenAFreedInodeWithoutBirthTimes_data();
    void undoSkipsANewFileGivenAFreedInodeWithoutBirthTimes();
};

void UndoTest::undoPutsBackWhatNobodyTouched_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("after"); // name=contents; each entry the run renamed keeps its inode

    using Names = QList<QByteArray>;
    QTest::newRow("plain run") << Names{"a.jpg", "b.jpg", "c.jpg"} << Change::None << QByteArray("0")
                               << QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Ok"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
                               << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s};
    QTest::newRow("plain run, Russian") << Names{"a.jpg", "b.jpg"} << Change::None << QByteArray("1")
                                        << QStringList{u"H_002.jpg...b.jpg - Ok"_s, u"H_001.jpg...a.jpg - Ok"_s,
                                                       u"2 файла(ов) переименовано, 0 пропущено."_s}
                                        << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s};
    QTest::newRow("run with skips: only what it renamed goes back")
        << Names{"H_001.jpg", "x.jpg", "y.jpg"} << Change::None << QByteArray("0")
        << QStringList{u"H_003.jpg...y.jpg - Ok"_s, u"H_002.jpg...x.jpg - Ok"_s,
                       u"2 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"H_001.jpg=H_001.jpg"_s, u"x.jpg=x.jpg"_s, u"y.jpg=y.jpg"_s};
    QTest::newRow("renumbering in place")
        << Names{"H_002.jpg", "H_003.jpg", "H_004.jpg"} << Change::None << QByteArray("0")
        << QStringList{u"H_003.jpg...H_004.jpg - Ok"_s, u"H_002.jpg...H_003.jpg - Ok"_s,
                       u"H_001.jpg...H_002.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"H_002.jpg=H_002.jpg"_s, u"H_003.jpg=H_003.jpg"_s, u"H_004.jpg=H_004.jpg"_s};
    QTest::newRow("two runs in a row: the second is undone")
        << Names{"a.jpg", "b.jpg", "c.jpg"} << Change::SecondRun << QByteArray("0")
        << QStringList{u"H_004.jpg...H_003.jpg - Ok"_s, u"1 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"0.jpg=0.jpg"_s, u"H_001.jpg=a.jpg"_s, u"H_002.jpg=b.jpg"_s, u"H_003.jpg=c.jpg"_s};
    QTest::newRow("F2 again renames nothing: the first run is still undone")
        << Names{"a.jpg", "b.jpg", "c.jpg"} << Change::SecondRunRenamesNothing << QByteArray("0")
        << QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Ok"_s, u"H_001.jpg...a.jpg - Ok"_s,
                       u"3 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s};
    QTest::newRow("entries renamed, deleted, replaced or their old name taken meanwhile")
        << Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"} << Change::BehindTheProgramsBack
        << QByteArray("0") << QStringList{u"H_006.jpg...f.jpg - Skip"_s,          u"H_005.jpg...e.jpg - Ok"_s,
                                          u"H_004.jpg...d.jpg - Skip"_s,          u"H_003.jpg...c.jpg - Skip"_s,
                                          u"H_002.jpg...b.jpg - Skip"_s,          u"H_001.jpg...a.jpg - Skip"_s,
                                          u"1 file(s) were renamed, 5 skipped."_s}
        << QStringList{u"H_003.jpg=another c"_s, u"H_004.jpg=d.jpg"_s, u"H_006.jpg=another f"_s,
                       u"d.jpg=another d"_s,     u"e.jpg=e.jpg"_s,     u"moved.jpg=a.jpg"_s};
    QTest::newRow("folder gone") << Names{"a.jpg", "b.jpg"} << Change::FolderGone << QByteArray("0")
                                 << QStringList{u"H_002.jpg...b.jpg - Skip"_s, u"H_001.jpg...a.jpg - Skip"_s,
                                                u"0 file(s) were renamed, 2 skipped."_s}
                                 << QStringList{};
    QTest::newRow("folder replaced by another")
        << Names{"a.jpg", "b.jpg"} << Change::FolderReplaced << QByteArray("0")
        << QStringList{u"H_002.jpg...b.jpg - Skip"_s, u"H_001.jpg...a.jpg - Skip"_s,
                       u"0 file(s) were renamed, 2 skipped."_s}
        << QStringList{u"H_001.jpg=copy"_s, u"H_002.jpg=copy"_s};
}

void UndoTest::undoPutsBackWhatNobodyTouched()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(Change, change);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, log);
    QFETCH(QStringList, after);
    Session s;
    s.openOnPhotos(names, language);
    QMap<QString, ino_t> inodes; // by contents, which are the original names
    for (const QByteArray& name : names)
        inodes.insert(QString::fromUtf8(name), inodeOf(s.path(name)));
    s.rename();
    QVERIFY(s.undoOffered());

    const QString folder = s.folder;
    switch (change) {
    case Change::None:
        break;
    case Change::SecondRun:
        s.create("0.jpg", "0.jpg");
        inodes.insert(QStringLiteral("0.jpg"), inodeOf(s.path("0.jpg")));
        s.rename();
        break;
    case Change::SecondRunRenamesNothing:
        QVERIFY(s.window().showActive());
        QTest::keyClick(s.form.get(), Qt::Key_F2);
        QCOMPARE(s.window().lines().constLast(), QStringLiteral("0 file(s) were renamed, 3 skipped."));
        break;
    case Change::BehindTheProgramsBack:
        QVERIFY(QFile::rename(s.path("H_001.jpg"), s.path("moved.jpg")));
        QVERIFY(QFile::remove(s.path("H_002.jpg")));
        // Replaced the way an editor saves: the new file is written first and renamed over
        // the old one, so it cannot be given the old one's inode number.
        s.create("H_003.tmp", "another c");
        QVERIFY(::rename(QFile::encodeName(s.path("H_003.tmp")).constData(),
                         QFile::encodeName(s.path("H_003.jpg")).constData())
                == 0);
        s.create("d.jpg", "another d");
        // Deleted and created again: file systems readily give the new file the old number.
        QVERIFY(QFile::remove(s.path("H_006.jpg")));
        s.create("H_006.jpg", "another f");
        break;
    case Change::FolderGone:
        QVERIFY(QDir(folder).removeRecursively());
        break;
    case Change::FolderReplaced:
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".old")));
        s.env.createFolder("Photos");
        s.create("H_001.jpg", "copy");
        s.create("H_002.jpg", "copy");
        break;
    }
    s.dialogs.clear();

    const MenuSeen menu = s.undo();

    QVERIFY(menu.shown);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    const int renamedByTheRun = change == Change::SecondRun ? 1 : log.size() - 1;
    if (language == "1") {
        QCOMPARE(s.dialogs.last().title, QStringLiteral("Подтверждение"));
        QCOMPARE(s.dialogs.last().text, QStringLiteral("Отменить переименование %1 файла(ов)?").arg(renamedByTheRun));
    } else {
        QCOMPARE(s.dialogs.last().title, QStringLiteral("Confirmation"));
        QCOMPARE(s.dialogs.last().text, QStringLiteral("Undo the renaming of %1 file(s)?").arg(renamedByTheRun));
    }
    QCOMPARE(s.window().lines(), log);
    QCOMPARE(s.contents(), after);
    for (const QString& entry : after) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString contents = entry.section(QLatin1Char('='), 1);
        if (inodes.contains(contents))
            QCOMPARE(inodeOf(s.path(name.toUtf8())), inodes.value(contents));
    }
    if (change == Change::FolderReplaced)
        QCOMPARE(QDir(folder + QStringLiteral(".old")).entryList(QDir::Files),
                 (QStringList{u"H_001.jpg"_s, u"H_002.jpg"_s}));
    QVERIFY(!RenameInProgress);
    QVERIFY(s.form->isVisible());
    QVERIFY(!s.undoOffered()); // undo is not a redo
}

void UndoTest::answeringNoKeepsEverything()
{
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg"});
    s.rename();
    const QStringList log = s.window().lines();
    s.dialogs.answerNextConfirmation(false);
    s.undo();
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    QCOMPARE(s.window().lines(), log);
    QCOMPARE(s.contents(), (QStringList{u"H_001.jpg=a.jpg"_s, u"H_002.jpg=b.jpg"_s}));
    QVERIFY(s.undoOffered());
    s.undo();
    QCOMPARE(s.contents(), (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s}));
}

void UndoTest::undoThatCutsAListingShortWritesItsCountLine()
{
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg", "x.bmp", "y.bmp"});
    s.rename();
    QCOMPARE(s.window().edit(4)->text(), u"3 files found"_s);

    QTimer undoSoon;
    undoSoon.setInterval(0);
    connect(&undoSoon, &QTimer::timeout, &undoSoon, [&] {
        if (s.window().infoList()->count() < 1)
            return;
        undoSoon.stop();
        s.form->UndoRename();
    });
    undoSoon.start();
    s.window().typeExtension(u"b"_s);

    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 2);
    QCOMPARE(s.contents(),
             (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s, u"x.bmp=x.bmp"_s, u"y.bmp=y.bmp"_s}));
    QCOMPARE(s.window().extBox()->currentText(), u"bmp"_s);
    QCOMPARE(s.window().edit(4)->text(), u"2 files found"_s);
}

// Where the file system's directory reads cannot be trusted for inodes (the shim says NFS),
// the run looks at each entry after renaming it, and the undo checks all of its identity.
void UndoTest::undoLooksAtEachEntryWhereDirectoryReadsGiveNoInodes()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    const FileSystemShimMode nfs("no-noreplace");
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg"});
    s.rename();
    QVERIFY(QFile::remove(s.path("H_002.jpg")));
    s.create("H_002.jpg", "another b");
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.window().lines(), (QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Skip"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s, u"2 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.contents(), (QStringList{u"H_002.jpg=another b"_s, u"a.jpg=a.jpg"_s, u"c.jpg=c.jpg"_s}));
}

// Where the file system keeps no birth time, a new file saved under a renamed one's name
// after it was deleted readily gets its inode number; the undo still tells it from the
// renamed one, and leaves it (Skip). A renamed photo edited in place since stays provable
// where the inode has a generation (ext4).
void UndoTest::undoSkipsANewFileGivenAFreedInodeWithoutBirthTimes_data()
{
    QTest::addColumn<QByteArray>("mount");
    QTest::newRow("ext4 with 128-byte inodes") << QByteArray("ext4-128");
}

void UndoTest::undoSkipsANewFileGivenAFreedInodeWithoutBirthTimes()
{
    QFETCH(QByteArray, mount);
    Session s;
    s.env.createFolder("Photos");
    const ScratchMount mounted(mount, s.env.path(u"Photos"_s));
    if (!mounted.mounted())
        QSKIP(mounted.whyNot().constData());
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg"}, "0", true);
    s.rename();
    const ino_t freed = inodeOf(s.path("H_002.jpg"));
    QVERIFY(QFile::remove(s.path("H_002.jpg")));
    s.create("H_002.jpg", "another b");
    QCOMPARE(inodeOf(s.path("H_002.jpg")), freed);
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.window().lines(), (QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Skip"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s, u"2 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.contents(), (QStringList{u"H_002.jpg=another b"_s, u"a.jpg=a.jpg"_s, u"c.jpg=c.jpg"_s}));
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
