/*
 * Renames files in a scratch folder through the real window, changes the folder or the saved undo
 * record in between, then undoes the rename and compares log lines, dialogs, names and inodes.
 * Session carries the flow: it writes the store, builds the form, and can destroy and rebuild it
 * to stand for a restart, while the folder and the record stay on disk. Files are created with
 * their own name as contents, which is how a test knows later which original it is looking at.
 * Several tests act from callbacks that run inside a rename or an undo, so these must be set up
 * before it starts.
 */
#include "app/Settings.h"
#include "platform/Folder.h"
#include "platform/FolderRunLock.h"
#include "platform/UndoRecordFile.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/FileSystemShimMode.h"
#include "tests/support/HeldByAnother.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/WindowSession.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What happens to the folder between the run and its undo.
enum class Change { None, SecondRun, SecondRunRenamesNothing, BehindTheProgramsBack, FolderGone, FolderReplaced };

// Uses lstat, so a symbolic link gives its own number and not its target's. A missing entry gives
// 0; a renamed file keeps its number, which is what tells it from a copy with the same contents.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Empty when the folder cannot be opened. Callers that take value() therefore need the folder to
// exist at that moment.
std::optional<EntryIdentity> folderIdentity(const QString& folder)
{
    const Folder handle = Folder::open(folder);
    return handle.isOpen() ? directoryIdentity(handle) : std::nullopt;
}

// Holds a folder's run lock from another process (flock) while it lives.
class FolderHeldByAnother {
public:
    // With --no-fork, flock becomes the sleep command instead of starting it as a child, so the
    // process that QProcess kills is the one holding the lock. Otherwise the sleep could outlive
    // the kill and keep the folder locked for the rest of its 60 seconds.
    explicit FolderHeldByAnother(const QString& folder)
    {
        // The run lock is a lock on the folder itself.
        holder_.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), QStringLiteral("-x"), folder,
                                                QStringLiteral("sleep"), QStringLiteral("60")});
        // Starting the process does not mean that it has the lock yet, so the constructor also
        // waits until the lock is seen as held. A failure of either step only leaves held_ false;
        // the caller must check holds().
        held_ = holder_.waitForStarted() && waitUntilHeldByAnother(QFile::encodeName(folder));
    }
    // Waits for the process to be gone after the kill, so the lock is released by the time the
    // destructor returns.
    ~FolderHeldByAnother()
    {
        holder_.kill();
        holder_.waitForFinished();
    }
    FolderHeldByAnother(const FolderHeldByAnother&) = delete;
    FolderHeldByAnother& operator=(const FolderHeldByAnother&) = delete;
    bool holds() const { return held_; }

private:
    QProcess holder_;
    bool held_ = false;
};

// A window on a working folder of its own. Only the form is replaced by a restart; the environment
// with its store and state folder, the scripted dialogs and `folder` live on, so what the new form
// knows of the last run comes from disk.
struct Session : WindowSession {
    QString folder; // the working folder: a folder inside the scratch one, so it can go

    // `folderMade`: "Photos" is there already (a file system mounted on it).
    void openOnPhotos(const QList<QByteArray>& names, const QByteArray& language = "0", bool folderMade = false)
    {
        if (!folderMade)
            env.createFolder("Photos");
        folder = env.path(QStringLiteral("Photos"));
        // The name doubles as the contents, so after any renaming "H_001.jpg=a.jpg" reads as the
        // original a.jpg under a new name.
        for (const QByteArray& name : names)
            create(name, name);
        // The language must be a single digit: it completes seven zeros to the eight digits of a
        // dword, "1" giving dword:00000001. The folder goes in without escaping, so its path must
        // hold no quote or backslash.
        env.writeStoreValues("\"Dir\"=\"" + QFile::encodeName(folder)
                             + "\"\r\n\"Ext\"=\"jpg\"\r\n"
                               "\"Separator\"=\"_\"\r\n\"Language\"=dword:0000000"
                             + language + "\r\n");
        // Made after the store is written, since the form takes its folder, extension, separator
        // and language from it.
        form = std::make_unique<TForm1>(&dialogs);
        form->show();
        window().infoList()->setFocus();
    }
    // The program ends and starts again on the folder its store names.
    void restart()
    {
        // The old form must be gone before the next is built. Assigning the new one directly would
        // construct it while the old one still lived, as two copies of the program at once rather
        // than a restart.
        form.reset();
        form = std::make_unique<TForm1>(&dialogs);
        form->show();
        window().infoList()->setFocus();
    }
    // The path follows from the folder's identity, not from its name, so the folder must still
    // exist. The form is not needed, and tests call this after destroying it.
    QByteArray recordPath() const { return savedUndoPath(folderIdentity(folder).value()); }
    QString path(const QByteArray& name) const { return folder + QLatin1Char('/') + QFile::decodeName(name); }
    void create(const QByteArray& name, const QByteArray& contents) const
    {
        env.createFile("Photos/" + name, contents);
    }
    void rename(const QString& commonName = QStringLiteral("H")) const
    {
        // The click returns after the run is over, so callers can look at the folder and the log
        // at once. What a test wants to do during the run has to be registered beforehand.
        window().edit(2)->setText(commonName);
        window().button("RenameButton")->click();
    }
    MenuSeen undo() const
    {
        // Chooses the item by its text in the form's current language. The undo runs within this
        // call, and the result says whether the menu was shown at all.
        return useContextMenu([this] { openListMenu(window().infoList(), MenuOpening::ShiftF10); },
                              language() == InterfaceLanguage::Russian
                                  ? QStringLiteral("Отменить последнее переименование")
                                  : QStringLiteral("Undo last rename"));
    }
    InterfaceLanguage language() const { return form->Language; }
    bool undoOffered() const
    {
        // Opens the menu without choosing anything and looks for the item in either language. A
        // missing item and a disabled one both count as not offered.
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
        // Hidden entries are included, so a temporary name left behind would show up in a
        // comparison. The order is by character code, digits before capitals before small letters:
        // 0.jpg, H_001.jpg, a.jpg. A folder that no longer exists gives an empty list.
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            QFile file(dir.filePath(name));
            // An entry that cannot be opened for reading, such as a directory, is listed with "?"
            // as its contents.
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
    // The flag is global to the program: reset on both sides of a test, so that one failing in the
    // middle of a run does not make the next one start with a run in progress.
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void undoPutsBackWhatNobodyTouched_data();
    void undoPutsBackWhatNobodyTouched();
    void answeringNoKeepsEverything();
    void undoThatCutsAListingShortWritesItsCountLine();
    void undoLooksAtEachEntryWhereDirectoryReadsGiveNoInodes();
    void undoCutShortIsFinishedLater_data();
    void undoCutShortIsFinishedLater();
    void undoAfterARestartSkipsWhatNoLongerMatches_data();
    void undoAfterARestartSkipsWhatNoLongerMatches();
    void recordThatCannotBeTrustedIsIgnored_data();
    void recordThatCannotBeTrustedIsIgnored();
    void aRecordOfTheVersionsBeforeIsStillUndone_data();
    void aRecordOfTheVersionsBeforeIsStillUndone();
    void aSavedRecordGivesBackEveryEntryAsKept();
    void aRecordChangedAfterItWasOfferedIsReadAsChecked_data();
    void aRecordChangedAfterItWasOfferedIsReadAsChecked();
    void aRecordAnotherCopyWroteSinceIsLeftAlone_data();
    void aRecordAnotherCopyWroteSinceIsLeftAlone();
    void ctrlZUndoesUnlessAnEditTakesIt_data();
    void ctrlZUndoesUnlessAnEditTakesIt();
    void undoSkipsANewFileGivenAFreedInodeWithoutBirthTimes_data();
    void undoSkipsANewFileGivenAFreedInodeWithoutBirthTimes();
    void windowAnswersWhileALargeRecordIsSaved_data();
    void windowAnswersWhileALargeRecordIsSaved();
    void undoLinesReadAsWrittenOnceItsRecordIsGone();
};

void UndoTest::undoPutsBackWhatNobodyTouched_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("after"); // name=contents; each entry the run renamed keeps its inode

    using Names = QList<QByteArray>;
    // A line names the entry as it is now, then the name it goes back to. The undo walks the run
    // backwards, so the last entry renamed comes first.
    QTest::newRow("plain run") << Names{"a.jpg", "b.jpg", "c.jpg"} << Change::None << QByteArray("0")
                               << QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Ok"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
                               << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s};
    QTest::newRow("plain run, Russian") << Names{"a.jpg", "b.jpg"} << Change::None << QByteArray("1")
                                        << QStringList{u"H_002.jpg...b.jpg - Ok"_s, u"H_001.jpg...a.jpg - Ok"_s,
                                                       u"2 файла(ов) переименовано, 0 пропущено."_s}
                                        << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s};
    // The run numbers entries by their place: H_001.jpg is first and already has its name, x.jpg
    // gets 002 and y.jpg 003. The undo knows of the last two only, so it reports 2 renamed and no
    // skip.
    QTest::newRow("run with skips: only what it renamed goes back")
        << Names{"H_001.jpg", "x.jpg", "y.jpg"} << Change::None << QByteArray("0")
        << QStringList{u"H_003.jpg...y.jpg - Ok"_s, u"H_002.jpg...x.jpg - Ok"_s,
                       u"2 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"H_001.jpg=H_001.jpg"_s, u"x.jpg=x.jpg"_s, u"y.jpg=y.jpg"_s};
    // Here the backward order is essential. The run went 002 to 001, 003 to 002, 004 to 003;
    // undoing 003 to 004 first frees 003 for the next step, whereas starting with 001 to 002 would
    // find 002 taken.
    QTest::newRow("renumbering in place")
        << Names{"H_002.jpg", "H_003.jpg", "H_004.jpg"} << Change::None << QByteArray("0")
        << QStringList{u"H_003.jpg...H_004.jpg - Ok"_s, u"H_002.jpg...H_003.jpg - Ok"_s,
                       u"H_001.jpg...H_002.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"H_002.jpg=H_002.jpg"_s, u"H_003.jpg=H_003.jpg"_s, u"H_004.jpg=H_004.jpg"_s};
    // The undo covers just the one file which the second run renamed; the names given by the first
    // run stay.
    QTest::newRow("two runs in a row: the second is undone")
        << Names{"a.jpg", "b.jpg", "c.jpg"} << Change::SecondRun << QByteArray("0")
        << QStringList{u"H_004.jpg...H_003.jpg - Ok"_s, u"1 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"0.jpg=0.jpg"_s, u"H_001.jpg=a.jpg"_s, u"H_002.jpg=b.jpg"_s, u"H_003.jpg=c.jpg"_s};
    // A run that renames nothing must not replace the record of the run before it, or there would
    // be nothing left to undo.
    QTest::newRow("F2 again renames nothing: the first run is still undone")
        << Names{"a.jpg", "b.jpg", "c.jpg"} << Change::SecondRunRenamesNothing << QByteArray("0")
        << QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Ok"_s, u"H_001.jpg...a.jpg - Ok"_s,
                       u"3 file(s) were renamed, 0 skipped."_s}
        << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s};
    // Of six entries only e.jpg is as the run left it. H_001 was moved away, H_002 deleted, H_003
    // and H_006 replaced by other files, and the old name d.jpg taken by a new file, so the undo
    // must give 1 Ok and 5 Skip and overwrite nothing.
    QTest::newRow("entries renamed, deleted, replaced or their old name taken meanwhile")
        << Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"} << Change::BehindTheProgramsBack
        << QByteArray("0") << QStringList{u"H_006.jpg...f.jpg - Skip"_s,          u"H_005.jpg...e.jpg - Ok"_s,
                                          u"H_004.jpg...d.jpg - Skip"_s,          u"H_003.jpg...c.jpg - Skip"_s,
                                          u"H_002.jpg...b.jpg - Skip"_s,          u"H_001.jpg...a.jpg - Skip"_s,
                                          u"1 file(s) were renamed, 5 skipped."_s}
        << QStringList{u"H_003.jpg=another c"_s, u"H_004.jpg=d.jpg"_s, u"H_006.jpg=another f"_s,
                       u"d.jpg=another d"_s,     u"e.jpg=e.jpg"_s,     u"moved.jpg=a.jpg"_s};
    // The undo is still offered and confirmed; each entry is then a Skip, and the missing folder
    // lists as empty.
    QTest::newRow("folder gone") << Names{"a.jpg", "b.jpg"} << Change::FolderGone << QByteArray("0")
                                 << QStringList{u"H_002.jpg...b.jpg - Skip"_s, u"H_001.jpg...a.jpg - Skip"_s,
                                                u"0 file(s) were renamed, 2 skipped."_s}
                                 << QStringList{};
    // The new folder has the same path and the same names in it, so a check by name alone would
    // rename the copies. The expected skips show that the folder itself is identified.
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
    // Taken before the run, so that the final check compares against the original files and not
    // against what the run made of them.
    for (const QByteArray& name : names)
        inodes.insert(QString::fromUtf8(name), inodeOf(s.path(name)));
    s.rename();
    QVERIFY(s.undoOffered());

    const QString folder = s.folder;
    switch (change) {
    case Change::None:
        break;
    case Change::SecondRun:
        // 0.jpg sorts first and shifts the others by one place: it wants H_001, H_001 wants H_002
        // and H_002 wants H_003, all taken and therefore skipped. Only H_003 finds its new name,
        // H_004, free, and that is the single rename to undo.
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
        // Takes the old name of an entry that is itself untouched: H_004.jpg is still the right
        // file, but has nowhere to go back to.
        s.create("d.jpg", "another d");
        // Deleted and created again: file systems readily give the new file the old number.
        QVERIFY(QFile::remove(s.path("H_006.jpg")));
        s.create("H_006.jpg", "another f");
        break;
    case Change::FolderGone:
        QVERIFY(QDir(folder).removeRecursively());
        break;
    case Change::FolderReplaced:
        // The original folder is kept under another name instead of being deleted, so the end of
        // the test can check that the undo did not follow it there.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".old")));
        s.env.createFolder("Photos");
        s.create("H_001.jpg", "copy");
        s.create("H_002.jpg", "copy");
        break;
    }
    // Forgets the dialogs of the runs above, so the count of one below belongs to the undo alone.
    s.dialogs.clear();

    const MenuSeen menu = s.undo();

    QVERIFY(menu.shown);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    // The expected log has a line for each entry of the record, Ok or Skip, and a summary: 7 lines
    // for six entries. The question must name all six, since the skips are found only once the
    // undo runs.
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
        // Contents such as "another c" are not in the map, as those files did not exist before the
        // run; for the rest the inode proves that the file was renamed and not copied.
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
    // Answers the next question only: the first undo is refused and must keep the record, and the
    // second one, confirmed, puts everything back.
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
    // An interval of 0 makes the timer fire whenever the event loop gets a turn, which includes
    // the turns that the listing gives it while it fills the list.
    undoSoon.setInterval(0);
    connect(&undoSoon, &QTimer::timeout, &undoSoon, [&] {
        // Nothing listed yet: the timer stays on and looks again at the next turn, so the undo
        // starts with the listing under way.
        if (s.window().infoList()->count() < 1)
            return;
        // Stopped before the undo, which processes events itself; a timer still running would
        // start a second undo inside the first.
        undoSoon.stop();
        s.form->UndoRename();
    });
    undoSoon.start();
    // Starts the new listing that the timer interrupts. The letter is completed to "bmp", as
    // checked below.
    s.window().typeExtension(u"b"_s);

    // The dialogs were not cleared after the rename, so this counts its confirmation along with
    // the undo's.
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 2);
    QCOMPARE(s.contents(),
             (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s, u"x.bmp=x.bmp"_s, u"y.bmp=y.bmp"_s}));
    QCOMPARE(s.window().extBox()->currentText(), u"bmp"_s);
    // The listing was cut short by the undo, yet the count must be that of the finished list for
    // the new extension, x.bmp and y.bmp, and not the 3 left over from jpg.
    QCOMPARE(s.window().edit(4)->text(), u"2 files found"_s);
}

// Where the file system's directory reads cannot be trusted for inodes (the shim says NFS),
// the run looks at each entry after renaming it, and the undo checks all of its identity.
void UndoTest::undoLooksAtEachEntryWhereDirectoryReadsGiveNoInodes()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    // Declared before the session and so destroyed after it: the mode covers the window's whole
    // life.
    const FileSystemShimMode nfs("no-noreplace");
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg"});
    s.rename();
    // Deleting first may let the new file take over the freed inode number, so an equal number
    // would not prove that H_002.jpg is the renamed file.
    QVERIFY(QFile::remove(s.path("H_002.jpg")));
    s.create("H_002.jpg", "another b");
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.window().lines(), (QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Skip"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s, u"2 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.contents(), (QStringList{u"H_002.jpg=another b"_s, u"a.jpg=a.jpg"_s, u"c.jpg=c.jpg"_s}));
}

namespace {

enum class CutShort { CloseButton, EscapeWhileWaitingForTheFolder };
// Where the second undo runs; BothAfterARestart: the first one too runs after a restart, on the
// record offered from the state folder, and the second in that session.
enum class Finish { InTheSession, AfterARestart, BothAfterARestart };

// The summary ends with neither " - Ok" nor " - Skip", so it never adds to a count of entries.
int linesEndingWith(const QStringList& lines, const QString& end)
{
    return int(std::count_if(lines.begin(), lines.end(), [&end](const QString& line) { return line.endsWith(end); }));
}

} // namespace

Q_DECLARE_METATYPE(CutShort)
Q_DECLARE_METATYPE(Finish)

void UndoTest::undoCutShortIsFinishedLater_data()
{
    QTest::addColumn<bool>("renumbering");
    QTest::addColumn<CutShort>("cut");
    QTest::addColumn<Finish>("finish");
    QTest::newRow("close button midway") << false << CutShort::CloseButton << Finish::InTheSession;
    QTest::newRow("close button midway, finished after a restart")
        << false << CutShort::CloseButton << Finish::AfterARestart;
    QTest::newRow("renumbering, close button midway") << true << CutShort::CloseButton << Finish::InTheSession;
    QTest::newRow("renumbering, close button midway, finished after a restart")
        << true << CutShort::CloseButton << Finish::AfterARestart;
    QTest::newRow("Esc while it waits for the folder")
        << false << CutShort::EscapeWhileWaitingForTheFolder << Finish::InTheSession;
    QTest::newRow("renumbering, Esc while it waits for the folder, finished after a restart")
        << true << CutShort::EscapeWhileWaitingForTheFolder << Finish::AfterARestart;
    // With BothAfterARestart the first undo works on a record read from disk, so cutting it short
    // must leave the remainder undoable in that session as well.
    QTest::newRow("after a restart, close button midway")
        << false << CutShort::CloseButton << Finish::BothAfterARestart;
    QTest::newRow("renumbering, after a restart, Esc while it waits for the folder")
        << true << CutShort::EscapeWhileWaitingForTheFolder << Finish::BothAfterARestart;
}

// An undo cancelled midway leaves the rest to undo: the menu offers it again, for what it
// never reached, and the second undo puts every entry back.
void UndoTest::undoCutShortIsFinishedLater()
{
    QFETCH(bool, renumbering);
    QFETCH(CutShort, cut);
    QFETCH(Finish, finish);
    // The renumbering gives H_001 to H_006, so H_002, H_004 and H_006 are both old and new names.
    // A half-finished undo then has names in use from both sets, which the second undo must sort
    // out without a clash.
    const QList<QByteArray> names = renumbering
                                        ? QList<QByteArray>{"H_002.jpg", "H_004.jpg", "H_006.jpg",
                                                            "H_008.jpg", "H_010.jpg", "H_012.jpg"}
                                        : QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
    const qsizetype total = names.size();
    Session s;
    s.openOnPhotos(names);
    QStringList original = s.contents();
    if (renumbering) {
        s.window().edit(2)->setText(u"H"_s);
        s.form->RenumberFiles();
    } else {
        s.rename();
    }
    QCOMPARE(s.window().lines().constLast(), u"%1 file(s) were renamed, 0 skipped."_s.arg(total));
    if (finish == Finish::BothAfterARestart)
        s.restart();

    // Optional so that the lock can be dropped in the middle of the test: the first undo has to
    // find the folder held, the second has to find it free.
    std::optional<FolderHeldByAnother> otherRun;
    if (cut == CutShort::CloseButton) {
        // Registered before the undo starts, because undo() returns only when it is over; the
        // click lands in one of its yields, once the list has two lines.
        s.whenTheListHolds(2, [&s] { s.window().button("CloseButton")->click(); });
    } else {
        otherRun.emplace(s.folder);
        QVERIFY(otherRun->holds());
        QVERIFY(s.window().showActive());
        // The menu the undo was chosen from has closed; the offscreen platform gives the
        // activation back to no window, as a window system gives it back to the main one.
        s.whenTheListHolds(1, [&s] {
            QApplication::setActiveWindow(s.form.get());
            QTest::keyClick(s.form.get(), Qt::Key_Escape);
        });
    }
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    // Copied now, since the second undo writes a log of its own into the same list.
    const QStringList cutShort = s.window().lines();
    otherRun.reset();
    // The entries put back by the first undo are what the second must not ask about. With 2 of 6
    // put back, the summary reads 2 renamed and 4 skipped, the second question names 4 files, and
    // its log has 4 lines and a summary, 5 in all.
    const int putBack = linesEndingWith(cutShort, u" - Ok"_s);
    // The close button must stop the undo somewhere between its first and its last entry; Esc
    // during the wait for the folder must stop it before the first.
    if (cut == CutShort::CloseButton)
        QVERIFY2(putBack >= 1 && putBack < total, qPrintable(cutShort.join(u'\n')));
    else
        QVERIFY2(putBack == 0, qPrintable(cutShort.join(u'\n')));
    QCOMPARE(cutShort.constLast(), u"%1 file(s) were renamed, %2 skipped."_s.arg(putBack).arg(total - putBack));
    QVERIFY(!RenameInProgress);

    if (finish == Finish::AfterARestart)
        s.restart();
    // The entries the undo never reached were reported as skipped, but unlike those whose file no
    // longer matched they stay in the record.
    QVERIFY(s.undoOffered());
    // Nothing was changed in the folder while it waited.
    if (cut == CutShort::EscapeWhileWaitingForTheFolder)
        QCOMPARE(s.contents().size(), original.size());
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.dialogs.last().text, u"Undo the renaming of %1 file(s)?"_s.arg(total - putBack));
    const QStringList finished = s.window().lines();
    QCOMPARE(finished.size(), total - putBack + 1);
    QCOMPARE(linesEndingWith(finished, u" - Ok"_s), total - putBack);
    QCOMPARE(s.contents(), original);
    QVERIFY(!s.undoOffered());
    // With the last entry put back the record has no more use, and its file must be gone too, or a
    // restart would offer the undo again.
    QVERIFY(!QFile::exists(QFile::decodeName(s.recordPath())));
}

void UndoTest::undoAfterARestartSkipsWhatNoLongerMatches_data()
{
    QTest::addColumn<bool>("changedMeanwhile");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("untouched") << false << QByteArray("0")
                               << QStringList{u"H_006.jpg...f.jpg - Ok"_s,
                                              u"H_005.jpg...e.jpg - Ok"_s,
                                              u"H_004.jpg...d.jpg - Ok"_s,
                                              u"H_003.jpg...c.jpg - Ok"_s,
                                              u"H_002.jpg...b.jpg - Ok"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s,
                                              u"6 file(s) were renamed, 0 skipped."_s}
                               << QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s,
                                              u"d.jpg=d.jpg"_s, u"e.jpg=e.jpg"_s, u"f.jpg=f.jpg"_s};
    QTest::newRow("renamed, deleted, replaced or their old name taken while the program was closed, Russian")
        << true << QByteArray("1")
        << QStringList{u"H_006.jpg...f.jpg - Skip"_s,
                       u"H_005.jpg...e.jpg - Ok"_s,
                       u"H_004.jpg...d.jpg - Skip"_s,
                       u"H_003.jpg...c.jpg - Skip"_s,
                       u"H_002.jpg...b.jpg - Skip"_s,
                       u"H_001.jpg...a.jpg - Skip"_s,
                       u"1 файла(ов) переименовано, 5 пропущено."_s}
        << QStringList{u"H_003.jpg=another c"_s, u"H_004.jpg=d.jpg"_s, u"H_006.jpg=another f"_s,
                       u"d.jpg=another d"_s,     u"e.jpg=e.jpg"_s,     u"moved.jpg=a.jpg"_s};
}

// The record outlives the program, private to its user; what changed in the folder after it
// was written is a Skip, as within the session.
void UndoTest::undoAfterARestartSkipsWhatNoLongerMatches()
{
    QFETCH(bool, changedMeanwhile);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, log);
    QFETCH(QStringList, after);
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}, language);
    s.rename();
    // Ends the program before anything is changed, so the file checked below is what it leaves
    // behind and not something held open by a window.
    s.form.reset();

    struct stat info {};
    // lstat does not follow a link, so a symbolic link to a regular file would fail the next
    // check.
    QVERIFY(::lstat(s.recordPath().constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    // The mask covers the set-id and sticky bits besides the permissions: the mode must be exactly
    // read and write for the owner.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    // The same changes as BehindTheProgramsBack makes within a session, and the same outcome is
    // expected: only e.jpg goes back.
    if (changedMeanwhile) {
        QVERIFY(QFile::rename(s.path("H_001.jpg"), s.path("moved.jpg")));
        QVERIFY(QFile::remove(s.path("H_002.jpg")));
        s.create("H_003.tmp", "another c");
        QVERIFY(::rename(QFile::encodeName(s.path("H_003.tmp")).constData(),
                         QFile::encodeName(s.path("H_003.jpg")).constData())
                == 0);
        s.create("d.jpg", "another d");
        QVERIFY(QFile::remove(s.path("H_006.jpg")));
        s.create("H_006.jpg", "another f");
    }

    s.restart();
    QVERIFY(s.undoOffered());
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.dialogs.last().text,
             language == "1" ? u"Отменить переименование 6 файла(ов)?"_s : u"Undo the renaming of 6 file(s)?"_s);
    QCOMPARE(s.window().lines(), log);
    QCOMPARE(s.contents(), after);
    QVERIFY(!s.undoOffered());
    // An undo that ran to its end uses up the record even when it skipped entries, so the five
    // left alone are not offered again by the next start.
    s.restart();
    QVERIFY(!s.undoOffered());
}

namespace {
enum class Tampering {
    Corrupted,
    OtherVersion,
    Truncated,
    OfAnotherFolder,
    NameOutsideTheFolder,
    SymbolicLink,
    ReadableByOthers,
    OwnedByAnother
};
}
Q_DECLARE_METATYPE(Tampering)

void UndoTest::recordThatCannotBeTrustedIsIgnored_data()
{
    QTest::addColumn<Tampering>("tampering");
    QTest::addColumn<QString>("why"); // as the note says it
    QTest::newRow("a byte changed") << Tampering::Corrupted << u"torn or corrupted"_s;
    QTest::newRow("written by another version")
        << Tampering::OtherVersion << u"written by another version of the program"_s;
    QTest::newRow("cut short") << Tampering::Truncated << u"torn or corrupted"_s;
    QTest::newRow("another folder's record") << Tampering::OfAnotherFolder << u"of another folder"_s;
    QTest::newRow("a name that leaves the folder")
        << Tampering::NameOutsideTheFolder << u"names an entry outside the folder"_s;
    QTest::newRow("a symbolic link to a good record")
        << Tampering::SymbolicLink << QString::fromLocal8Bit(std::strerror(ELOOP));
    QTest::newRow("readable by others") << Tampering::ReadableByOthers << u"not a private file of this user's"_s;
    QTest::newRow("owned by another user") << Tampering::OwnedByAnother << u"not a private file of this user's"_s;
}

// Whatever lies under the record's name is read as untrusted: anything not exactly this
// user's own record of this folder is ignored with a note, and nothing is offered or renamed.
void UndoTest::recordThatCannotBeTrustedIsIgnored()
{
    QFETCH(Tampering, tampering);
    QFETCH(QString, why);
    if (tampering == Tampering::OwnedByAnother && ::geteuid() != 0)
        QSKIP("giving a file to another user takes root");
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg"});
    s.rename();
    // The record is altered with no form alive, so the next one meets it in this state when it
    // starts.
    s.form.reset();
    const QByteArray record = s.recordPath();
    const QString recordName = QFile::decodeName(record);
    QFile file(recordName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();

    switch (tampering) {
    case Tampering::Corrupted:
        // Flips one bit in the middle and keeps the size, so the length gives nothing away.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        file.close();
        break;
    case Tampering::OtherVersion: {
        // Well formed, its checksum made anew: only the version after the magic differs.
        QByteArray body = bytes.chopped(16);
        // The version is the second big-endian 32-bit number, bytes 4 to 7, so byte 7 is its
        // lowest: 3 becomes 4.
        body[7] = char(body[7] + 1);
        body += QCryptographicHash::hash(body, QCryptographicHash::Md5); // as long as the checksum
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body) == body.size());
        file.close();
        break;
    }
    case Tampering::Truncated:
        // Takes the 16 bytes of the checksum and 24 bytes of the entries or header before it.
        QVERIFY(::truncate(record.constData(), bytes.size() - 40) == 0);
        break;
    case Tampering::OfAnotherFolder:
    case Tampering::NameOutsideTheFolder: {
        s.env.createFolder("Other");
        // Both cases go through saveUndo, so the record is well formed with a valid checksum and
        // just one thing about it is wrong. For a name outside the folder it is saved for the
        // working folder, replacing the good record; for another folder it is saved for "Other"
        // and then moved to the working folder's record path.
        SavedUndo other;
        other.folder = folderIdentity(s.env.path(u"Other"_s)).value();
        if (tampering == Tampering::NameOutsideTheFolder)
            other.folder = folderIdentity(s.folder).value();
        const QByteArray newName = tampering == Tampering::NameOutsideTheFolder ? "../H_001.jpg" : "H_001.jpg";
        other.add("a.jpg", newName, {});
        QVERIFY(saveUndo(other));
        if (tampering == Tampering::OfAnotherFolder)
            QVERIFY(::rename(savedUndoPath(other.folder).constData(), record.constData()) == 0);
        break;
    }
    case Tampering::SymbolicLink:
        // The good record stays intact under the second name with its owner and mode, so the link
        // itself is the only reason to refuse it.
        QVERIFY(::rename(record.constData(), (record + ".elsewhere").constData()) == 0);
        QVERIFY(::symlink((record + ".elsewhere").constData(), record.constData()) == 0);
        break;
    case Tampering::ReadableByOthers:
        QVERIFY(::chmod(record.constData(), 0644) == 0);
        break;
    case Tampering::OwnedByAnother:
        QVERIFY(::chown(record.constData(), 65534, 65534) == 0);
        break;
    }

    // Must come before the restart, which is when the record is looked at. A message announced
    // here that does not arrive fails the test, so it also checks that the note is written. The
    // path is escaped because its dots would otherwise match any character.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^"_s + QRegularExpression::escape(recordName) + u": .+, ignored$"_s));
    s.restart();
    QVERIFY(!s.undoOffered());
    // Still the names given by the run: refusing the record must leave the folder as it is.
    QCOMPARE(s.contents(), (QStringList{u"H_001.jpg=a.jpg"_s, u"H_002.jpg=b.jpg"_s}));
}

// The version before checksummed its record with SHA-256 and wrote every identity whole:
// such a record, left by that version, is still offered after a restart and undone.
void UndoTest::aRecordOfTheVersionsBeforeIsStillUndone_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version 1: identities whole, SHA-256") << 1;
    QTest::newRow("version 2: BLAKE2b-256") << 2;
}

// What versions before this one wrote is still undone after an update.
void UndoTest::aRecordOfTheVersionsBeforeIsStillUndone()
{
    QFETCH(int, version);
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg"});
    s.rename();
    s.form.reset();
    QFile file(QFile::decodeName(s.recordPath()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    constexpr qsizetype Xxh3Size = 16;
    // QDataStream reads big-endian by default, and the four numbers take the first 16 bytes of the
    // record.
    QDataStream in(written);
    quint32 magic = 0, writtenVersion = 0, layout = 0, pathSize = 0;
    in >> magic >> writtenVersion >> layout >> pathSize;
    // The conversions below start from this layout; when the version written changes, they have to
    // be reworked, and this check stops the test before it builds a wrong record.
    QCOMPARE(writtenVersion, quint32(3));
    QByteArray older;
    if (version == 2) {
        // Version 2 differs only by its checksum.
        older = written.chopped(Xxh3Size);
        // The lowest byte of the version. It is set before the hash is computed, as the checksum
        // covers the header too.
        older[7] = char(2);
        older += QCryptographicHash::hash(older, QCryptographicHash::Blake2b_256);
    } else {
        // The header is the same but for the version; each entry then loses the byte before
        // its identity, which it keeps whole.
        const qsizetype headerSize = 16 + pathSize + 36 + 1 + 1 + 8 + 4 + 8;
        // Four numbers, the path, then 58 bytes of fixed fields: a path of 40 bytes gives 16 + 40
        // + 58 = 114. Only the path varies in length, which is why its size had to be read first.
        older = written.left(headerSize);
        older[7] = char(1);
        // The stream already stands 16 bytes in, after the four numbers, so only the rest of the
        // header is skipped.
        in.skipRawData(int(headerSize - 16));
        QDataStream out(&older, QIODevice::Append);
        for (int entry = 0; entry < 2; ++entry) {
            // The old and the new name are stored alike, each with its length in front, so they
            // are copied over without telling them apart.
            for (int name = 0; name < 2; ++name) {
                QByteArray bytes;
                in >> bytes;
                out << bytes;
            }
            quint8 kind = 0;
            in >> kind;
            // Any other value would mean that the stream is out of step with the entries, and the
            // bytes after it would be misread.
            QVERIFY(kind <= 1);
            EntryIdentity identity;
            if (kind == 0) { // an inode on the folder's device
                // The short form leaves out the device because it is the folder's own. The older
                // layout has no such shortcut, so it is filled in here; the birth time and the
                // fingerprint keep the values of a new EntryIdentity.
                identity.device = folderIdentity(s.folder)->device;
                in >> identity.inode;
            } else {
                in >> identity.device >> identity.inode >> identity.bornSeconds >> identity.bornNanoseconds
                    >> identity.fingerprint;
            }
            out << identity.device << identity.inode << identity.bornSeconds << identity.bornNanoseconds
                << identity.fingerprint;
        }
        // The reading must end exactly at the checksum; a byte more or less would show that the
        // layout assumed above does not fit the record.
        QVERIFY(in.status() == QDataStream::Ok && in.device()->pos() == written.size() - Xxh3Size);
        older += QCryptographicHash::hash(older, QCryptographicHash::Sha256);
    }
    // Truncated on opening, so no tail of the newer record can remain behind an older one that is
    // shorter.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(older) == older.size());
    file.close();
    s.restart();
    QVERIFY(s.undoOffered());
    s.undo();
    QCOMPARE(s.contents(), (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s}));
}

// A record keeps most identities as an inode alone and the rest whole: every entry comes back
// as it was added, in memory and read back from the state folder, whichever kind comes first.
void UndoTest::aSavedRecordGivesBackEveryEntryAsKept()
{
    Session s;
    s.openOnPhotos({"a.jpg"});
    const EntryIdentity folder = folderIdentity(s.folder).value();
    // An identity that differs from a new one only by the folder's device and an inode, which is
    // what the short form can hold.
    const auto inodeOnly = [&folder](quint64 inode) {
        EntryIdentity identity;
        identity.device = folder.device;
        identity.inode = inode;
        return identity;
    };
    // Two ways to need the whole form: this one has a birth time, the next has none but lies on
    // another device. Kept as an inode alone, the second would come back with the folder's device.
    EntryIdentity whole = inodeOnly(7);
    whole.bornSeconds = 1700000000;
    whole.bornNanoseconds = 5;
    EntryIdentity elsewhere = inodeOnly(8);
    elsewhere.device = folder.device + 1;
    struct Kept {
        QByteArray oldName;
        QByteArray newName;
        EntryIdentity identity;
    };
    // Starts with a whole identity and then mixes the kinds, so reading an entry depends on having
    // stepped over both sizes correctly. The name of 255 bytes is the longest that Linux file
    // systems usually allow, and inode 0 must come back as a value, not as a missing identity.
    const std::vector<Kept> entries{{"b.jpg", "H_001.jpg", whole},
                                    {"c.jpg", "H_002.jpg", inodeOnly(3)},
                                    {QByteArray(255, 'd'), "H_003.jpg", elsewhere},
                                    {"e.jpg", QByteArray(254, 'e'), inodeOnly(0)},
                                    {"f.jpg", "H_005.jpg", inodeOnly(4)}};
    SavedUndo saved;
    saved.folder = folder;
    saved.folderPath = QFile::encodeName(s.folder);
    for (const Kept& entry : entries)
        saved.add(entry.oldName, entry.newName, entry.identity);
    QVERIFY(saveUndo(saved));
    const std::optional<CheckedUndo> checked = checkUndo(folder);
    QVERIFY(checked);
    // The count is known from the check, before the entries are read by read().
    QCOMPARE(checked->count, entries.size());
    const std::optional<SavedUndo> loaded = checked->read();
    QVERIFY(loaded);
    // The cast gives both pointers one type, which the braced list needs: &saved is a pointer to
    // non-const, &*loaded may be const. The same comparisons then run on the record built in
    // memory and on the one from disk.
    for (const SavedUndo* undo : {static_cast<const SavedUndo*>(&saved), &*loaded}) {
        QCOMPARE(undo->size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(undo->oldName(i).toByteArray(), entries[i].oldName);
            QCOMPARE(undo->newName(i).toByteArray(), entries[i].newName);
            QVERIFY(undo->identity(i) == entries[i].identity);
        }
    }
}

namespace {
// What happens to the offered record's file after the restart and before the undo.
enum class AfterTheOffer { ReplacedByAnotherCopy, ByteChangedInPlace, CutShortInPlace, RewrittenInPlace };
}
Q_DECLARE_METATYPE(AfterTheOffer)

void UndoTest::aRecordChangedAfterItWasOfferedIsReadAsChecked_data()
{
    QTest::addColumn<AfterTheOffer>("change");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("why"); // as the note says it; empty: the record checked is undone
    QTest::newRow("another copy's record put in its place")
        << AfterTheOffer::ReplacedByAnotherCopy << QByteArray("0") << QString();
    QTest::newRow("a byte changed in place")
        << AfterTheOffer::ByteChangedInPlace << QByteArray("0") << u"torn or corrupted"_s;
    QTest::newRow("cut short in place, Russian")
        << AfterTheOffer::CutShortInPlace << QByteArray("1") << u"torn or corrupted"_s;
    QTest::newRow("another good record of the folder written over it in place")
        << AfterTheOffer::RewrittenInPlace << QByteArray("0") << u"changed since it was checked"_s;
}

// The record offered after a restart is checked then, and its entries read only when the undo
// starts, from the very file that was checked: a record another copy puts in its place
// meanwhile changes nothing, and one changed in place since is refused with a line, nothing in
// the folder moved.
void UndoTest::aRecordChangedAfterItWasOfferedIsReadAsChecked()
{
    QFETCH(AfterTheOffer, change);
    QFETCH(QByteArray, language);
    QFETCH(QString, why);
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg"}, language);
    s.rename();
    const QStringList renamed = s.contents();
    // The new form checks the record as it starts, before the changes below; that moment is what
    // they are measured against.
    s.restart();
    QVERIFY(s.undoOffered());

    const QByteArray record = s.recordPath();
    const QString recordName = QFile::decodeName(record);
    QFile file(recordName);
    // Opened for reading and writing, since writing alone would empty the file. The bytes go into
    // the existing file, which stays the one that was offered. The flush hands them to the system
    // at once, as the file remains open until after the switch.
    const auto writeInPlace = [&file](const QByteArray& bytes, qint64 at, QIODevice::OpenMode mode) {
        return file.open(QIODevice::ReadWrite | mode) && file.seek(at) && file.write(bytes) == bytes.size()
               && file.flush();
    };
    // A record of this folder that would take H_001.jpg to x.jpg.
    SavedUndo other;
    // A valid record with the file's true identity: if it were used by mistake, the undo would
    // really rename, and x.jpg in the folder would give it away.
    other.folder = folderIdentity(s.folder).value();
    other.folderPath = QFile::encodeName(s.folder);
    other.add("x.jpg", "H_001.jpg", entryIdentity(Folder::open(s.folder), "H_001.jpg").value());
    switch (change) {
    case AfterTheOffer::ReplacedByAnotherCopy:
        QVERIFY(saveUndo(other));
        break;
    case AfterTheOffer::ByteChangedInPlace: {
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 middle = file.size() / 2;
        QVERIFY(file.seek(middle));
        // One bit flipped, written back at the same place after the file is closed and opened
        // again.
        const QByteArray byte(1, char(file.read(1).at(0) ^ 0x20));
        file.close();
        QVERIFY(writeInPlace(byte, middle, {}));
        break;
    }
    case AfterTheOffer::CutShortInPlace:
        QVERIFY(::truncate(record.constData(), QFileInfo(recordName).size() - 40) == 0);
        break;
    case AfterTheOffer::RewrittenInPlace: {
        // Written beside it and copied into the offered file itself, kept under a second name.
        QVERIFY(::link(record.constData(), (record + ".offered").constData()) == 0);
        // Takes over the record's name as a new file, so the file offered is now reachable through
        // the second name alone.
        QVERIFY(saveUndo(other));
        QFile written(recordName);
        QVERIFY(written.open(QIODevice::ReadOnly));
        file.setFileName(recordName + u".offered"_s);
        // Emptied first, as the new record has one entry and is shorter than the one it
        // overwrites. The result has a valid checksum, so it is refused only because it is not
        // what was checked.
        QVERIFY(writeInPlace(written.readAll(), 0, QIODevice::Truncate));
        break;
    }
    }
    file.close();

    // Announced for the refused cases only, and before the undo, since the entries are read when
    // that starts.
    if (!why.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(recordName + u": "_s + why + u", ignored"_s));
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    // The number comes from the check made at the restart: 2 in all four cases, although `other`
    // has a single entry and two of the files are damaged by now.
    QCOMPARE(s.dialogs.last().text, language == "1" ? u"Отменить переименование 2 файла(ов)?"_s
                                                    : u"Undo the renaming of 2 file(s)?"_s);
    if (why.isEmpty()) {
        QCOMPARE(s.contents(), (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s}));
        QVERIFY(QFile::exists(recordName)); // another copy's, left alone
        return;
    }
    // No entry could be read, so the log has no entry lines, only the reason and a summary of
    // zeros.
    QCOMPARE(s.window().lines(),
             language == "1"
                 ? (QStringList{u"Записи последнего переименования нельзя доверять: ничего не отменяется."_s,
                                u"0 файла(ов) переименовано, 0 пропущено."_s})
                 : (QStringList{u"The record of the last rename cannot be trusted: nothing is undone."_s,
                                u"0 file(s) were renamed, 0 skipped."_s}));
    QCOMPARE(s.contents(), renamed);
    // A record refused once is not offered again in this session.
    QVERIFY(!s.undoOffered());
}

void UndoTest::aRecordAnotherCopyWroteSinceIsLeftAlone_data()
{
    QTest::addColumn<bool>("cutShort");
    QTest::newRow("undo finished") << false;
    QTest::newRow("undo cut short") << true;
}

// Another copy of the program renamed in the folder after this one did and kept its own
// record: this copy's undo, finished or cut short, neither removes nor overwrites it.
void UndoTest::aRecordAnotherCopyWroteSinceIsLeftAlone()
{
    QFETCH(bool, cutShort);
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    s.rename();
    SavedUndo other;
    other.folder = folderIdentity(s.folder).value();
    other.folderPath = QFile::encodeName(s.folder);
    // The identity is left empty because this entry is never undone; the record only has to be
    // found and counted.
    other.add("x.jpg", "H_001.jpg", {});
    QVERIFY(saveUndo(other));

    if (cutShort)
        s.whenTheListHolds(2, [&s] { s.window().button("CloseButton")->click(); });
    QVERIFY(s.undo().shown);
    // The undo itself works from this copy's own record and is not disturbed by the other: 4
    // entries put back, or 2 when closed midway.
    QCOMPARE(linesEndingWith(s.window().lines(), u" - Ok"_s), cutShort ? 2 : 4);

    s.restart();
    QVERIFY(s.undoOffered());
    s.dialogs.clear();
    // Declined, since only the number in the question matters. It must be 1, from the other copy's
    // record; this copy's would give 4, or 2 for what the cut undo left.
    s.dialogs.answerNextConfirmation(false);
    s.undo();
    QCOMPARE(s.dialogs.last().text, u"Undo the renaming of 1 file(s)?"_s);
}

void UndoTest::ctrlZUndoesUnlessAnEditTakesIt_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("undoes");
    QTest::newRow("the list") << u"InfoList"_s << true;
    QTest::newRow("the rename button") << u"RenameButton"_s << true;
    QTest::newRow("the separator switch") << u"SeparatorCheck"_s << true;
    // A line edit too, but read-only: it has no typing to undo, so the key must reach the window.
    QTest::newRow("the folder line, which is only read") << u"Edit1"_s << true;
    QTest::newRow("the common name, typed in") << u"Edit2"_s << false;
    QTest::newRow("the separator, typed in") << u"Edit3"_s << false;
    QTest::newRow("the extension box, typed in") << u"ExtBox"_s << false;
}

// Ctrl+Z undoes the last rename, after the same confirmation, wherever the focus is but in
// an edit that takes typing, which keeps Ctrl+Z for its own undo.
void UndoTest::ctrlZUndoesUnlessAnEditTakesIt()
{
    QFETCH(QString, focus);
    QFETCH(bool, undoes);
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg"});
    QVERIFY(s.window().showActive());
    s.dialogs.clear();
    QTest::keyClick(s.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.dialogs.shown.size(), 0); // nothing to undo yet

    s.rename();
    auto* widget = s.form->findChild<QWidget*>(focus);
    QVERIFY(widget);
    widget->setFocus();
    // Without an active window the application has no focus widget, and the next line would give
    // null.
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    // The widget that really has the focus. For the extension box it is the combo box, which takes
    // the focus for the line edit inside it, so the edit is fetched separately.
    QWidget* typedIn = QApplication::focusWidget();
    auto* edit = qobject_cast<QLineEdit*>(typedIn);
    if (auto* box = qobject_cast<QComboBox*>(typedIn))
        edit = box->lineEdit();
    const QString before = edit ? edit->text() : QString();
    // Checks the row against the window: a widget expected to leave Ctrl+Z alone must be one that
    // does not take typing, and the other way round.
    QCOMPARE(edit && !edit->isReadOnly(), !undoes);
    // Gives the edit something to undo, so the return to `before` shows that Ctrl+Z reached it and
    // was not just swallowed.
    if (!undoes)
        QTest::keyClicks(typedIn, u"x"_s);
    s.dialogs.clear();
    QTest::keyClick(typedIn, Qt::Key_Z, Qt::ControlModifier);

    if (undoes) {
        QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 1);
        QCOMPARE(s.contents(), (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s}));
    } else {
        QCOMPARE(s.dialogs.shown.size(), 0);
        QCOMPARE(edit->text(), before);
        QCOMPARE(s.contents(), (QStringList{u"H_001.jpg=a.jpg"_s, u"H_002.jpg=b.jpg"_s}));
        QVERIFY(s.undoOffered());
    }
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
    // The folder must exist before a file system can be mounted on it, and the files must be
    // created on the mount. That is why it is made here and openOnPhotos is told not to make it.
    s.env.createFolder("Photos");
    const ScratchMount mounted(mount, s.env.path(u"Photos"_s));
    // Mounting may not be possible where the test runs; it is then skipped with the reason.
    if (!mounted.mounted())
        QSKIP(mounted.whyNot().constData());
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg"}, "0", true);
    s.rename();
    const ino_t freed = inodeOf(s.path("H_002.jpg"));
    QVERIFY(QFile::remove(s.path("H_002.jpg")));
    s.create("H_002.jpg", "another b");
    // The point of the test: were the number not reused, a plain comparison of inodes would
    // already tell the files apart and nothing more would be proved.
    QCOMPARE(inodeOf(s.path("H_002.jpg")), freed);
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.window().lines(), (QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Skip"_s,
                                              u"H_001.jpg...a.jpg - Ok"_s, u"2 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.contents(), (QStringList{u"H_002.jpg=another b"_s, u"a.jpg=a.jpg"_s, u"c.jpg=c.jpg"_s}));
}


void UndoTest::windowAnswersWhileALargeRecordIsSaved_data()
{
    QTest::addColumn<bool>("renameMeanwhile");
    QTest::newRow("the window answers") << false;
    QTest::newRow("a rename started meanwhile is the one kept") << true;
}

// A record of some megabytes (long old names) is written with yields between its megabytes,
// after the last entry's line and before the summary. A rename started in such a yield runs
// and finishes there: its record, not the one still being written, is what is kept and
// offered again after a restart.
void UndoTest::windowAnswersWhileALargeRecordIsSaved()
{
    QFETCH(bool, renameMeanwhile);
    constexpr int Entries = 6000;
    QList<QByteArray> names;
    // Names of 205 to 208 bytes, within the usual limit of 255. The old names alone come to about
    // 1.2 million bytes, which takes the record past its first megabyte and so to a yield.
    for (int i = 1; i <= Entries; ++i)
        names << QByteArray(200, 'p') + QByteArray::number(i) + ".jpg";
    Session s;
    s.openOnPhotos(names);
    bool answered = false;
    // With 6000 lines the entries are all listed and the summary is not, which places the callback
    // inside the saving of the record.
    s.whenTheListHolds(Entries, [&] {
        answered = true;
        // Runs to its end within the callback, on the H_ names just given, while the outer run is
        // still waiting to finish its save.
        if (renameMeanwhile)
            s.rename(QStringLiteral("K"));
    });
    s.rename();
    QVERIFY(answered);
    const QString last = QStringLiteral("%1 file(s) were renamed, 0 skipped.").arg(Entries);
    // Holds in both cases: the inner run renames the same number of files, and the summary is the
    // last line either way.
    QCOMPARE(s.window().lines().constLast(), last);
    const QString kept = renameMeanwhile ? QStringLiteral("K_") : QStringLiteral("H_");
    // The names the undo should bring back: after an inner run those are the H_ names it started
    // from, not the long originals.
    const QString before = renameMeanwhile ? QStringLiteral("H_") : QString::fromLatin1(QByteArray(200, 'p'));
    QCOMPARE(s.contents().filter(kept).size(), Entries);

    s.restart();
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.dialogs.last().text, QStringLiteral("Undo the renaming of %1 file(s)?").arg(Entries));
    const QStringList after = s.contents();
    QCOMPARE(after.size(), Entries);
    // Anchored to the start of the line, where the name stands. The contents after the "=" are the
    // long original name in every entry, so an unanchored search would match even files that were
    // not put back.
    QCOMPARE(after.filter(QRegularExpression(QLatin1Char('^') + before)).size(), Entries);
}

// The list draws an undo's lines from the record it went through whenever it shows them:
// a rename started inside the undo's yields keeps its own record for the next undo, and the
// language is switched after, yet the undo's lines read as they were written.
void UndoTest::undoLinesReadAsWrittenOnceItsRecordIsGone()
{
    Session s;
    s.openOnPhotos({"a.jpg", "b.jpg", "c.jpg"});
    s.rename();
    // Fires after the undo's first line, with c.jpg put back and H_001.jpg and H_002.jpg still to
    // do. The inner run numbers what it finds, ignoring case in the order: c.jpg, H_001.jpg and
    // H_002.jpg become m_001, m_002 and m_003.
    s.whenTheListHolds(1, [&s] { s.rename(u"m"_s); });
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    // The inner run starts the list anew, so the undo's first line, for H_003.jpg, is gone. The
    // undo then goes on, finds neither H_002.jpg nor H_001.jpg, and skips both; its summary still
    // counts the first entry, hence 1 renamed.
    const QStringList log{u"c.jpg...m_001.jpg - Ok"_s,
                          u"H_001.jpg...m_002.jpg - Ok"_s,
                          u"H_002.jpg...m_003.jpg - Ok"_s,
                          u"3 file(s) were renamed, 0 skipped."_s,
                          u"H_002.jpg...b.jpg - Skip"_s,
                          u"H_001.jpg...a.jpg - Skip"_s,
                          u"1 file(s) were renamed, 2 skipped."_s};
    QCOMPARE(s.window().lines(), log);
    QCOMPARE(s.contents(), (QStringList{u"m_001.jpg=c.jpg"_s, u"m_002.jpg=a.jpg"_s, u"m_003.jpg=b.jpg"_s}));
    // Makes the list show its lines in another language setting; lines already written must keep
    // their English words and their names.
    s.window().clickPanel("RusPanel");
    QCOMPARE(s.window().lines(), log);
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
