// The files-and-folders services: listing with Windows' matching rules in NTFS order,
// displayed and stored names, the rename that never replaces, and the directory checks.

#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/Folder.h"
#include "platform/FolderChangeWatch.h"
#include "platform/FolderRunLock.h"
#include "platform/InterruptedRenames.h"
#include "platform/NoReplaceRename.h"
#include "platform/ProgramFolders.h"
#include "platform/RenameJournal.h"
#include "platform/ShownNames.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/posix/NoReplaceRenameFallback.h"
#include "platform/posix/PosixFolder.h"
#include "tests/support/FileSystemShimMode.h"
#include "tests/support/HeldByAnother.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/ReferenceNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies each view into a QByteArray that owns its bytes, so the list outlives the EntryNames it
// came from. The callers depend on that, since they often pass the temporary returned by
// listMatchingEntries. The order of the listing is kept, which the order tests compare directly.
QList<QByteArray> toList(const EntryNames& names)
{
    QList<QByteArray> list;
    for (const QByteArrayView name : names)
        list.append(name.toByteArray());
    return list;
}

// Names with a dot and names without: every entry, sorted bytewise.
QList<QByteArray> everythingIn(const Folder& folder)
{
    // The pattern "*" takes names that have a dot and the empty extension takes those that have
    // none, so the two listings share no name and together cover the folder. With "a.jpg" and
    // "README" in it, the first gives one and the second the other.
    QList<QByteArray> names = toList(listMatchingEntries(folder, QStringLiteral("*")))
                              + toList(listMatchingEntries(folder, QString()));
    // Two lists, each in NTFS order, joined end to end are in no single order. Sorting by plain
    // bytes gives the tests one order they can rebuild themselves after replacing a name in an
    // expected list.
    std::sort(names.begin(), names.end());
    return names;
}

using RenameFunction = bool (*)(const Folder&, const QByteArray&, const QByteArray&);

// One way of renaming, under the name its test rows carry. renamesFolders is false where the way
// cannot move a directory, and the data functions then leave out the rows whose source is a folder
// instead of expecting a failure.
struct RenameMethod {
    const char* name;
    RenameFunction rename;
    bool renamesFolders;
};

// The rename tests loop over this table, so a way added here is tested at once for not replacing,
// for renaming the entry itself, for failing without a trace and for working relative to an open
// folder. The lambdas capture nothing, which is what lets them convert to the plain function
// pointer in RenameMethod.
const RenameMethod renameMethods[] = {
    {"renameat2",
     [](const Folder& folder, const QByteArray& from, const QByteArray& to) {
         // Called without a journal, so these rows exercise the rename by itself. The tests
         // further down that pass a journal cover the recorded form.
         return renameNoReplace(folder, from, to);
     },
     true},
    {"fallback",
     [](const Folder& folder, const QByteArray& from, const QByteArray& to) {
         return renameNoReplaceFallback(fdOf(folder), from, to);
     },
     true},
    {"hard link",
     [](const Folder& folder, const QByteArray& from, const QByteArray& to) {
         // A hard link to a directory is refused on Linux, hence the false below. link itself
         // fails with EEXIST when the new name is taken.
         return renameByHardLink(fdOf(folder), from, to);
     },
     false},
    {"placeholder",
     [](const Folder& folder, const QByteArray& from, const QByteArray& to) {
         return renameOntoPlaceholder(fdOf(folder), from, to);
     },
     true},
};

// A data row carries the method as text, and this turns it back into the function. The comparison
// is by content, not by pointer, so the QByteArray rebuilt from a row finds its entry.
RenameFunction renameFunction(const QByteArray& method)
{
    for (const RenameMethod& candidate : renameMethods)
        if (method == candidate.name)
            return candidate.rename;
    // qFatal ends the whole program and does not return, so no return statement has to follow. A
    // misspelt method name thus stops the run loudly instead of calling through a null pointer.
    qFatal("unknown rename method");
}

// A scratch folder, open, where entries of every kind are made by raw name.
class ScratchFolder {
public:
    ScratchFolder() : handle_(Folder::open(dir_.path())) {}
    // QTemporaryDir removes by decoded names, which misses names that are not UTF-8. The
    // mark of steps a test leaves in flight goes with the folder.
    ~ScratchFolder()
    {
        // Runs in the destructor's body, while both members still live: the folder is emptied
        // through the open handle, and QTemporaryDir then finds an empty directory to remove. The
        // mark after it is also looked up through the handle, so neither call can move to after
        // the members are gone.
        removeContents(handle_);
        ::unlink(RenameJournal::inFlightMarkOf(handle_).constData());
    }
    // One object stands for one directory on disk. A copy would empty and remove the same
    // directory a second time, possibly while a test still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The descriptor is lent, not given: it belongs to handle_, and a caller must not close it or
    // keep it past the life of this object.
    int fd() const { return fdOf(handle_); }
    // Deliberately implicit, so that a ScratchFolder can be passed wherever the functions under
    // test take a Folder. The reference is good as long as the ScratchFolder is.
    operator const Folder&() const { return handle_; }
    QString path() const { return dir_.path(); }

    // Makes one entry by its raw bytes, relative to the open folder. The contents matter for
    // "file" and "folder" alone; the other kinds ignore them. A kind not listed here leaves made
    // false and ends the run, as does a name that is already taken. Two kinds make more than one
    // entry: a folder gets a file "inner", and a symlink gets its pointee beside it.
    void make(const QByteArray& kind, const QByteArray& name, const QByteArray& contents = "data") const
    {
        const char* n = name.constData();
        bool made = false;
        if (kind == "file") {
            const int file = ::openat(fd(), n, O_WRONLY | O_CREAT | O_EXCL, 0600);
            // A write of fewer bytes than asked counts as a failure too, since later comparisons
            // rely on the contents. After a failed open the write is skipped, and close on -1 does
            // no more than answer EBADF.
            made = file >= 0 && ::write(file, contents.constData(), size_t(contents.size())) == contents.size();
            ::close(file);
        } else if (kind == "folder") {
            made = ::mkdirat(fd(), n, 0700) == 0;
            if (made) {
                // The file inside gives the folder something to be told by: describe() answers
                // "folder holding mine" or "folder holding theirs", so a test can see which of two
                // folders ended up under a name.
                const QByteArray inner = name + "/inner";
                const int file = ::openat(fd(), inner.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                made = file >= 0 && ::write(file, contents.constData(), size_t(contents.size())) == contents.size();
                ::close(file);
            }
        } else if (kind == "symlink") {
            // The link's target is a second entry in the same folder: "l.jpg" brings
            // "l.jpg.pointee" with it. Tests that compare whole listings have to count it. The
            // target is relative, so it goes on resolving after the link has been renamed within
            // the folder.
            const QByteArray pointee = name + ".pointee";
            made = ::symlinkat(pointee.constData(), fd(), n) == 0;
            // Without O_EXCL, unlike the other files made here: a pointee that exists already is
            // opened and left as it is.
            const int file = ::openat(fd(), pointee.constData(), O_WRONLY | O_CREAT, 0600);
            made = made && file >= 0;
            ::close(file);
        } else if (kind == "dangling symlink") {
            made = ::symlinkat("nowhere", fd(), n) == 0;
        } else if (kind == "fifo") {
            // A FIFO is good for finding code that opens what it should only look at: opening one
            // for reading blocks until somebody writes. describe() tells it by its mode and does
            // not open it.
            made = ::mkfifoat(fd(), n, 0600) == 0;
        } else if (kind == "socket") {
            // mknodat makes the socket's directory entry without binding a socket, so there is no
            // descriptor to keep open and no limit on the length of a socket address to mind.
            made = ::mknodat(fd(), n, S_IFSOCK | 0600, 0) == 0;
        }
        // A setup that failed ends the program rather than one test: make() is a helper, and a
        // QVERIFY in it would leave the helper alone and let the test go on with a folder it does
        // not have.
        if (!made)
            qFatal("could not make %s %s", kind.constData(), n);
    }

    // What an entry is and holds, to see that a failed rename changed nothing.
    QByteArray describe(const QByteArray& name) const
    {
        // The entry is looked at without following a link, so a dangling symlink is described as
        // the link it is and not as "missing". "missing" is also the answer for any other failure
        // to look.
        struct stat info {};
        if (::fstatat(fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return "missing";
        if (S_ISLNK(info.st_mode)) {
            // readlinkat writes no terminating NUL, so the length it returns decides how much is
            // read. The buffer holds 255 bytes of target, far more than the short targets the
            // tests make.
            char target[256] = {};
            const ssize_t length = ::readlinkat(fd(), name.constData(), target, sizeof target - 1);
            return "symlink to " + QByteArray(target, length < 0 ? 0 : length);
        }
        // Told by its "inner" file. A folder that was made without one reads as "folder holding
        // (unreadable)", because readFile cannot open what is not there.
        if (S_ISDIR(info.st_mode))
            return "folder holding " + readFile(name + "/inner");
        if (S_ISFIFO(info.st_mode))
            return "fifo";
        if (S_ISSOCK(info.st_mode))
            return "socket";
        // What is left after links, folders, FIFOs and sockets is opened and read. The order of
        // the checks matters: a FIFO that got this far would block in readFile.
        return "file holding " + readFile(name);
    }

    // Sorted by bytes, not in NTFS order, so expected lists have to be sorted with the plain
    // comparison before they are compared with it.
    QList<QByteArray> entries() const { return everythingIn(handle_); }

private:
    // Reads at most 256 bytes, enough for the short words the tests write. A file that opens and
    // is empty gives an empty array, while one that cannot be opened or read gives "(unreadable)",
    // so the two stay apart in describe(). O_NOFOLLOW keeps a link from being read as the file it
    // points to.
    QByteArray readFile(const QByteArray& name) const
    {
        const int file = ::openat(fd(), name.constData(), O_RDONLY | O_NOFOLLOW);
        char buffer[256];
        const ssize_t length = file < 0 ? -1 : ::read(file, buffer, sizeof buffer);
        ::close(file);
        return length < 0 ? QByteArray("(unreadable)") : QByteArray(buffer, length);
    }

    // Removes as much as it can and reports nothing. A plain unlinkat deals with everything but
    // directories, which it refuses; those are opened, emptied by recursion and then removed. The
    // list of names is complete before the first removal, so nothing is deleted under a directory
    // read in progress.
    static void removeContents(const Folder& folder)
    {
        const int directoryFd = fdOf(folder);
        for (const QByteArray& name : everythingIn(folder)) {
            if (::unlinkat(directoryFd, name.constData(), 0) == 0)
                continue;
            // O_NOFOLLOW and O_DIRECTORY together make sure the recursion goes into real folders
            // of this tree. A link to a folder elsewhere is itself unlinked above, and could not
            // be entered here even if that had failed.
            const Folder inner = adoptFolder(
                ::openat(directoryFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
            // Where the folder cannot be opened the recursion is skipped, but the removal below is
            // still tried: an empty folder without read permission goes all the same.
            if (inner.isOpen())
                removeContents(inner);
            ::unlinkat(directoryFd, name.constData(), AT_REMOVEDIR);
        }
    }

    // The order of these two members is needed. dir_ is built first, because handle_ is opened
    // from its path, and destroyed last, so the handle is closed before QTemporaryDir removes the
    // directory.
    QTemporaryDir dir_;
    Folder handle_;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a matching _data slot
// runs once per row of it, init() runs before each of these runs, and initTestCase() once before
// them all. Tests that need system calls to fail or lie in a chosen way start with
// REQUIRE_FILE_SYSTEM_SHIM and then set a FileSystemShimMode for part of their body.
class FileSystemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void matchesAsWindows_data();
    void matchesAsWindows();
    void listsEveryKindOfEntry();
    void listsNamesByTheirBytes();
    void listsNothingForAFolderThatCannotBeOpened_data();
    void listsNothingForAFolderThatCannotBeOpened();
    void ordersAsNtfs_data();
    void ordersAsNtfs();
    void collectsEveryMatchInOrder_data();
    void collectsEveryMatchInOrder();
    void patternCoversOnlyWhatItMatches_data();
    void patternCoversOnlyWhatItMatches();
    void showsWhatANameHolds_data();
    void showsWhatANameHolds();
    void namesThatDifferNeverShowTheSame();
    void onlyPlainAsciiNamesAreKeptAsTheirBytes();
    void storesTypedNamesAsUtf8();

    void neverReplaces_data();
    void neverReplaces();
    void renamesTheEntryItself_data();
    void renamesTheEntryItself();
    void failsWithoutChangingAnything_data();
    void failsWithoutChangingAnything();
    void renamesRelativeToTheOpenFolder();
    void renamesWhereNoReplaceIsRefused_data();
    void renamesWhereNoReplaceIsRefused();

    void recognisesDirectories();

    void recoveryFinishesOnlyWhatWasRecorded_data();
    void recoveryFinishesOnlyWhatWasRecorded();
    void journalIsBelievedOnlyWhole_data();
    void journalIsBelievedOnlyWhole();
    void anUnlinkThatAnswersFailureLosesNothing_data();
    void anUnlinkThatAnswersFailureLosesNothing();
    void aSaveOverTheOldNameIsNeverRemoved_data();
    void aSaveOverTheOldNameIsNeverRemoved();
    void oneRunPerFolder();
    void anEinvalAboutTheNamesTriesNoOtherWay();
    void aFolderThatTakesNoLockIsLockedBesideItsJournal();
    void aFoldersJournalKeyIsTheSameByEveryPath();
    void creationCutoffTellsTheEntriesBeforeItFromLaterOnes();
    void folderWatchesVouchOnlyForTheirOwnUnchangedFolder();

private:
    // A member, so it lives as long as the test object: the paths that initTestCase() puts into
    // the environment point into it for the length of the run.
    QTemporaryDir stateHome_; // the journals and locks of this suite
};

// In this and the other data functions the values of a row must follow the order and the exact
// types of the columns, and QFETCH must ask for the same types. The compiler cannot see a
// mismatch; it shows when the test runs. The extension is given without its dot.
void FileSystemTest::matchesAsWindows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("matches");

    QTest::newRow("same case") << QByteArray("a.jpg") << "jpg" << true;
    QTest::newRow("upper-case name") << QByteArray("b.JPG") << "Jpg" << true;
    QTest::newRow("Cyrillic, other case") << QByteArray("ФОТО.ЖПГ") << "жпг" << true;
    QTest::newRow("Cyrillic yo") << QByteArray("ёлка.ЁЖ") << "ёж" << true;
    // The small letter U+1FB3 has a single capital, U+1FBC. Upcasing here has to go one character
    // to one character: full case mapping would turn the small letter into two capitals, and the
    // name would not match.
    QTest::newRow("Greek with ypogegrammeni") << QByteArray("a.ᾳ") << "ᾼ" << true;
    QTest::newRow("longer extension") << QByteArray("a.jpeg") << "jpg" << false;
    QTest::newRow("more after the extension") << QByteArray("a.jpgx") << "jpg" << false;
    // The extension has to reach from a dot to the very end of the name. In "a.jpg.bak" the parts
    // that do so are "jpg.bak" and "bak", and neither is "jpg".
    QTest::newRow("extension is a later part") << QByteArray("a.jpg.bak") << "jpg" << false;
    QTest::newRow("letters before, no dot") << QByteArray("a.xjpg") << "jpg" << false;
    QTest::newRow("no dot before the extension") << QByteArray("jpg") << "jpg" << false;
    QTest::newRow("only the extension") << QByteArray(".jpg") << "jpg" << true;
    QTest::newRow("several dots, last part") << QByteArray("a.b.tar.gz") << "gz" << true;
    // An extension may contain dots, so the match may start after any dot and not just after the
    // last. "a.b.tar.gz" offers "b.tar.gz", "tar.gz" and "gz"; the second matches here and the
    // third in the row before.
    QTest::newRow("several dots, two parts") << QByteArray("a.b.tar.gz") << "TAR.GZ" << true;
    QTest::newRow("empty, dotless name") << QByteArray("README") << "" << true;
    QTest::newRow("empty, name with a dot") << QByteArray("a.jpg") << "" << false;
    // The empty extension means a name with no dot at all, not a name with nothing after its dot.
    // So "a." is no match, and neither is ".profile", where the dot comes first.
    QTest::newRow("empty, trailing dot") << QByteArray("a.") << "" << false;
    QTest::newRow("empty, hidden name") << QByteArray(".profile") << "" << false;
    QTest::newRow("? is one character") << QByteArray("a.jpg") << "j?g" << true;
    QTest::newRow("? is not zero characters") << QByteArray("a.jg") << "j?g" << false;
    QTest::newRow("? is not two characters") << QByteArray("a.jppg") << "j?g" << false;
    QTest::newRow("? over Cyrillic") << QByteArray("a.фот") << "?О?" << true;
    // The emoji is one character but two UTF-16 units. One question mark must take both, and two
    // question marks must not take one unit each, as the next row checks.
    QTest::newRow("? takes a surrogate pair") << QByteArray("a.😀") << "?" << true;
    QTest::newRow("a surrogate pair is not ??") << QByteArray("a.😀") << "??" << false;
    // A byte that is not UTF-8 counts as one character of its own, so names that do not decode can
    // still be reached by a wildcard.
    QTest::newRow("? takes an undecodable byte") << QByteArray("a.\xff") << "?" << true;
    QTest::newRow("* inside") << QByteArray("a.jpeg") << "j*g" << true;
    QTest::newRow("* needs the rest") << QByteArray("a.jpgx") << "j*g" << false;
    // The star stands for the extension alone: a dot must come before it. That is why "a.b"
    // matches and "ab" in the next row does not, and why everythingIn() needs two listings.
    QTest::newRow("* alone, name with a dot") << QByteArray("a.b") << "*" << true;
    QTest::newRow("* alone, dotless name") << QByteArray("ab") << "*" << false;
    // The match starts after the first dot, where "x.y" is left: x is matched as it stands and the
    // star takes ".y".
    QTest::newRow("* reaches across dots") << QByteArray("a.x.y") << "x*" << true;
    QTest::newRow("undecodable name") << QByteArray("\xff\xfe.JPG") << "jpg" << true;
    QTest::newRow("undecodable extension byte") << QByteArray("a.jp\xe7") << "jpg" << false;
}

void FileSystemTest::matchesAsWindows()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, extension);
    QFETCH(bool, matches);
    QCOMPARE(nameMatchesExtension(name, extension), matches);
}

void FileSystemTest::listsEveryKindOfEntry()
{
    const ScratchFolder folder;
    folder.make("file", "a.jpg");
    folder.make("file", ".hidden.jpg");
    folder.make("folder", "c.jpg");
    folder.make("symlink", "l.jpg");
    folder.make("dangling symlink", "d.jpg");
    folder.make("fifo", "f.jpg");
    folder.make("socket", "s.JPG");
    folder.make("file", "other.png");
    // In the order the listing must give: the dot of ".hidden.jpg" sorts before letters, and case
    // counts for nothing, though "s.JPG" comes back with its own letters. "l.jpg.pointee", made
    // along with the link, ends in another extension and is absent, as is the "inner" of the
    // folder, which is not at this level.
    const QList<QByteArray> expected{".hidden.jpg", "a.jpg", "c.jpg", "d.jpg", "f.jpg", "l.jpg", "s.JPG"};

    QCOMPARE(toList(listMatchingEntries(folder, QStringLiteral("jpg"))), expected);
    // The same listing by path, and with the extension in capitals. Both forms must give one
    // result.
    QCOMPARE(toList(listMatchingEntries(folder.path(), QStringLiteral("JPG"))), expected);
    // Listing again through the same descriptor starts over from the first entry.
    QCOMPARE(toList(listMatchingEntries(folder, QStringLiteral("jpg"))), expected);

    // A directory read reports "." and ".." among the entries, and both contain a dot, so the
    // listing itself has to drop them. removeContents() leans on this as well: a ".." in its list
    // would lead it up into the parent folder.
    const EntryNames everything = listMatchingEntries(folder, QStringLiteral("*"));
    QVERIFY(std::find(everything.begin(), everything.end(), ".") == everything.end());
    QVERIFY(std::find(everything.begin(), everything.end(), "..") == everything.end());
}

void FileSystemTest::listsNamesByTheirBytes()
{
    const ScratchFolder folder;
    folder.make("file", "caf\xe9.jpg");      // Latin-1
    folder.make("file", "\xd0\xd0\x9f.jpg"); // a broken sequence before a valid one
    const EntryNames names = listMatchingEntries(folder, QStringLiteral("jpg"));
    // The listing hands out the bytes as stored, and turning them into text is left to shownName.
    // In the second name the first D0 has no continuation byte and shows as \xD0, while the D0 9F
    // behind it is a whole sequence and shows as П.
    QCOMPARE(toList(names), (QList<QByteArray>{"caf\xe9.jpg", "\xd0\xd0\x9f.jpg"}));
    QCOMPARE(shownName(names[0]), QStringLiteral("caf\\xE9.jpg"));
    QCOMPARE(shownName(names[1]), QStringLiteral("\\xD0П.jpg"));
}

void FileSystemTest::listsNothingForAFolderThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "a.jpg";
    // Passed on as a C string this path would end at "sub", which is a folder that exists. The NUL
    // has to be noticed while the length of the QString is still known.
    QTest::newRow("NUL inside") << QStringLiteral("sub") + QChar(0) + QStringLiteral("x");
}

void FileSystemTest::listsNothingForAFolderThatCannotBeOpened()
{
    QFETCH(QString, relativePath);
    const ScratchFolder folder;
    folder.make("file", "a.jpg");
    folder.make("folder", "sub");
    QVERIFY(listMatchingEntries(folder.path() + QLatin1Char('/') + relativePath, QStringLiteral("jpg")).empty());
    // This check and the next do not depend on the row: an empty path and a Folder that was never
    // opened also give an empty list. An empty result therefore says nothing of whether the folder
    // could be read.
    QVERIFY(listMatchingEntries(QString(), QStringLiteral("jpg")).empty());
    QVERIFY(listMatchingEntries(Folder(), QStringLiteral("jpg")).empty());
}

// Each row lists its names in the order expected. All of them contain a dot, because the test
// lists with "*", which passes over names without one. The order compares names upcased, UTF-16
// unit by unit, and falls back on the raw bytes where that finds no difference.
void FileSystemTest::ordersAsNtfs_data()
{
    QTest::addColumn<QList<QByteArray>>("ordered");

    QTest::newRow("without regard to case") << QList<QByteArray>{"a.x", "B.x", "c.x", "D.x"};
    // Shows that letters are raised to capitals and not lowered. The underscore is 5F, between Z
    // at 5A and z at 7A: against a capital it comes later, against a small letter it would come
    // earlier.
    QTest::newRow("underscore after letters") << QList<QByteArray>{"imgz.x", "IMG_1.x", "img_2.x"};
    QTest::newRow("underscore after a letter") << QList<QByteArray>{"ab.x", "a_b.x"};
    // Digits are compared one at a time and not as numbers: "10" goes before "2" because 1 is less
    // than 2, and the length of the number plays no part.
    QTest::newRow("digits one by one, before letters") << QList<QByteArray>{"1.x", "10.x", "2.x", "9.x", "A.x"};
    // After the common "a" the names go on with a space (20), a dot (2E) and the digit 1 (31). The
    // dot takes part like any other character; the name is not split at its extension.
    QTest::newRow("space and dot before digits") << QList<QByteArray>{"a b.x", "a.x", "a1.x"};
    // Ё is U+0401 and А is U+0410, so the order of code units puts Ё first, against the order of
    // the alphabet.
    QTest::newRow("Cyrillic, Ё before А") << QList<QByteArray>{"ёж.x", "арбуз.x", "Банан.x", "ЯБЛОКО.x"};
    // The small fullwidth a, U+FF41, is raised to U+FF21 like its capital, which leaves the digits
    // to decide. Without upcasing the capital would come first and the pair would be the other way
    // round.
    QTest::newRow("fullwidth letters upcased") << QList<QByteArray>{"ａ1.x", "Ａ2.x"};
    // UTF-16 order puts surrogates (U+D800..DFFF) before U+E000..U+FFFF; code point order
    // would not.
    QTest::newRow("supplementary before U+FFxx") << QList<QByteArray>{"😀.x", "\uE000.x", "Ａ.x", "\xff.x"};
    // Equal once upcased, so the bytes decide: A is 41 and a is 61. Without this last step two
    // different names would compare as equal, and their order in a listing would be left to
    // chance.
    QTest::newRow("same upcased: raw bytes") << QList<QByteArray>{"A.x", "a.x"};
    // Neither byte is valid UTF-8 and the two decode alike, so again the raw bytes settle it, FE
    // before FF.
    QTest::newRow("same decoded: raw bytes") << QList<QByteArray>{"\xfe.x", "\xff.x"};
    // The sixteen characters before the dot are the same once upcased, so the answer lies past
    // them. "a" is then the beginning of "A1" and the shorter name goes first; B comes after both.
    QTest::newRow("beyond the sixteenth character")
        << QList<QByteArray>{"0123456789abcdef.a", "0123456789ABCDEF.a1", "0123456789abcdef.B"};
}

void FileSystemTest::ordersAsNtfs()
{
    QFETCH(QList<QByteArray>, ordered);
    const ScratchFolder folder;
    // Made in reverse, so that a file system which returns names in the order of their creation
    // cannot make an unsorted listing look right.
    for (auto name = ordered.crbegin(); name != ordered.crend(); ++name)
        folder.make("file", *name);

    QCOMPARE(toList(listMatchingEntries(folder, QStringLiteral("*"))), ordered);
    // The comparison is also called directly, since a sort needs it to be strict: a name less than
    // the next, the next not less than it, and no name less than itself. A comparison that said
    // "less" both ways would make std::sort undefined.
    for (qsizetype i = 0; i + 1 < ordered.size(); ++i) {
        QVERIFY2(ntfsNameLess(ordered[i], ordered[i + 1]), ordered[i].constData());
        QVERIFY2(!ntfsNameLess(ordered[i + 1], ordered[i]), ordered[i].constData());
        QVERIFY(!ntfsNameLess(ordered[i], ordered[i]));
    }
}

// Names of a series: `count` of them, from `first` on.
QList<QByteArray> series(const QByteArray& before, int first, int count, const QByteArray& after)
{
    QList<QByteArray> names;
    // The numbers are not padded, so a series is not in listing order: series("IMG_", 1, 10,
    // ".jpg") ends with IMG_10.jpg, which sorts right after IMG_1.jpg. The test sorts the expected
    // names for this reason. A count of zero gives an empty list.
    for (int number = first; number < first + count; ++number)
        names.append(before + QByteArray::number(number) + after);
    return names;
}

// matching holds the names that must be listed, in whatever order is easy to write, and others the
// names lying in the same folder that must not be. The others are near misses: an extension with
// one letter more or less, no dot before it, or something more after it.
void FileSystemTest::collectsEveryMatchInOrder_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QList<QByteArray>>("matching");
    QTest::addColumn<QList<QByteArray>>("others");

    // Enough names for the sort's large-folder path, sharing a long prefix, with case variants
    // that only their bytes order.
    QTest::newRow("a long series with case variants")
        << QStringLiteral("jpg")
        << series("Holiday in Paris, summer of 2023 - ", 1, 700, ".jpg")
               + series("HOLIDAY IN PARIS, SUMMER OF 2023 - ", 1, 40, ".JPG") + series("holiday", 1, 30, ".Jpg")
        << series("Holiday in Paris, summer of 2023 - ", 1, 20, ".jpeg")
               + series("Holiday in Paris, summer of 2023 - ", 1, 20, ".jpg.txt") + QList<QByteArray>{"jpg", "x.jp"};
    // Names alike well past the first eight characters after what all of them share.
    QTest::newRow("alike beyond the first units")
        << QStringLiteral("jpg")
        << series("a-0123456789abcdefghij-", 1, 300, ".jpg") + series("b-0123456789ABCDEFGHIJ-", 1, 300, ".jpg")
               + series("a-0123456789abcdefghij-", 1, 5, "x.jpg") + QList<QByteArray>{"a-0123456789abcdefghij.jpg"}
        << QList<QByteArray>{"a-0123456789abcdefghij-1.png"};
    // Fullwidth letters upcase among themselves and do not turn into ASCII ones. So "x.ｊｐｇ" is no
    // jpg and belongs to the others, while "a.ＪＰＧ.jpg" is in because of what follows its last dot.
    QTest::newRow("beyond ASCII and broken UTF-8 among ASCII")
        << QStringLiteral("jpg")
        << series("IMG_", 1, 300, ".jpg") + series("img_", 1, 5, "é.JPG")
               + QList<QByteArray>{"café.jpg", "CAFÉ.JPG", "cafe.jpg", "caf\xe9.jpg", "\xff.jpg",    "\xd0\xd0\x9f.jpg",
                                   "ёж.jpg",   "ЁЖ.JPG",   "😀.jpg",    "ｊ.jpg",      "a.ＪＰＧ.jpg"}
        << QList<QByteArray>{"café.jpé", "x.ｊｐｇ", "x.jpg\xff"};
    // Characters whose UTF-16 units do not fit into one byte, next to as many plain ASCII names,
    // 600 in all. A sort key that kept the low byte of a unit would mix the two groups.
    QTest::newRow("units beyond a byte in a large folder")
        << QStringLiteral("jpg") << series("写真_", 1, 300, ".jpg") + series("IMG_", 1, 300, ".JPG")
        << QList<QByteArray>{"写真_1.png"};
    // The long s, U+017F, is not ASCII but upcases to the ASCII letter S. A matcher that rejects a
    // name for a byte beyond ASCII before it has upcased it would miss "a.jpſ".
    QTest::newRow("a name upcased into the extension")
        << QStringLiteral("jps") << QList<QByteArray>{"a.jpſ", "b.JPS", "c.jps"}
        << QList<QByteArray>{"d.jps.x", "e.jp", "jps"};
    QTest::newRow("extension beyond ASCII")
        << QStringLiteral("jpgé") << QList<QByteArray>{"a.JPGÉ", "b.jpgé"} << QList<QByteArray>{"c.jpge", "d.jpg"};
    // The extension has ten characters, so comparing the first eight of them is not enough.
    // "c.backup_ol" is one letter short, and the other two have no dot before the extension.
    QTest::newRow("extension longer than eight characters")
        << QStringLiteral("backup_old") << QList<QByteArray>{"a.BACKUP_OLD", "b.backup_old"}
        << QList<QByteArray>{"c.backup_ol", "dbackup_old", "backup_old"};
    // In "c.jőg" the letter ő is two bytes but one character, so the single question mark takes
    // it.
    QTest::newRow("wildcards") << QStringLiteral("j?g") << QList<QByteArray>{"a.jpg", "b.JAG", "c.jőg"}
                               << QList<QByteArray>{"d.jg", "e.jpeg"};
    // With no extension asked for, a name qualifies by having no dot, whatever else is in it: the
    // lone byte FF does. "x." and ".hidden" each have their dot at an end, and it counts there
    // too.
    QTest::newRow("no extension") << QString() << QList<QByteArray>{"README", "Makefile", "ÄÖ", "\xff"}
                                  << QList<QByteArray>{"a.b", "x.", ".hidden"};
}

// Every name that matches and none that does not, in the order names compare in, whichever
// way the folder is read: at once, or a run at a time.
void FileSystemTest::collectsEveryMatchInOrder()
{
    QFETCH(QString, extension);
    QFETCH(QList<QByteArray>, matching);
    QFETCH(QList<QByteArray>, others);
    const ScratchFolder folder;
    // make() refuses a name that exists, so a name given twice, or in both lists of a row, ends
    // the run here instead of blurring what is expected.
    for (const QList<QByteArray>* names : {&matching, &others})
        for (const QByteArray& name : *names)
            folder.make("file", name);
    // The expected order comes from ntfsNameLess itself, so this test shows that the fast ways of
    // sorting agree with that comparison. That the comparison is right is the business of
    // ordersAsNtfs(), whose orders are written out by hand.
    QList<QByteArray> ordered = matching;
    std::sort(ordered.begin(), ordered.end(), ntfsNameLess);

    const EntryNames collected = listMatchingEntries(folder, extension, 0, true);
    QCOMPARE(toList(collected), ordered);
    // The inode kept for a name must be that of the same name after sorting; a sort that moved
    // names without their numbers would fail here. borrowed(i) goes to fstatat as a C string, so
    // the name has to end in a NUL where it lies. The entry is looked at without following links,
    // as a directory read reports it.
    for (std::size_t i = 0; i < collected.size(); ++i) {
        struct stat entry {};
        QVERIFY(::fstatat(folder.fd(), collected.borrowed(i).constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0);
        QCOMPARE(collected.inode(i), static_cast<std::uint64_t>(entry.st_ino));
    }
    // The second way of reading: the listing is read to its end first, and next() then hands out
    // one name at a time until it answers false. Each view is copied before the next call, as it
    // owns no bytes.
    MatchingEntryListing listing(folder, extension);
    QVERIFY(listing.readToEnd());
    QList<QByteArray> listed;
    for (QByteArrayView name; listing.next(name);)
        listed.append(name.toByteArray());
    QCOMPARE(listed, ordered);
}

// A row is true where each name that the other pattern matches is also matched by the first. The
// relation has a direction: "j?g" covers "jpg", but "jpg" does not cover "j?g", which takes "jag"
// as well.
void FileSystemTest::patternCoversOnlyWhatItMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("covers");
    QTest::newRow("itself") << QStringLiteral("jpg") << QStringLiteral("jpg") << true;
    QTest::newRow("itself in other letters") << QStringLiteral("jpg") << QStringLiteral("JPG") << true;
    QTest::newRow("a star over the rest") << QStringLiteral("j*") << QStringLiteral("jpg") << true;
    QTest::newRow("the rest under a star") << QStringLiteral("jpg") << QStringLiteral("j*") << false;
    // Further stars in a row add nothing to the first, so patterns that differ in their number
    // alone cover each other, both ways round in these two rows.
    QTest::newRow("stars repeated") << QStringLiteral("jpg*") << QStringLiteral("jpg***") << true;
    QTest::newRow("stars fewer") << QStringLiteral("jpg**") << QStringLiteral("jpg*") << true;
    QTest::newRow("a question mark over a letter") << QStringLiteral("j?g") << QStringLiteral("jpg") << true;
    QTest::newRow("a letter under a question mark") << QStringLiteral("jpg") << QStringLiteral("j?g") << false;
    QTest::newRow("one question mark, two") << QStringLiteral("j?g") << QStringLiteral("j??g") << false;
    QTest::newRow("a star over question marks") << QStringLiteral("*g") << QStringLiteral("jp?g") << true;
    QTest::newRow("a question mark over a pair") << QStringLiteral("?") << QStringLiteral("😀") << true;
    QTest::newRow("a question mark under a star") << QStringLiteral("*") << QStringLiteral("?*") << true;
    // A semicolon separates alternatives, and a list matches what either of them does. To cover a
    // list is to cover all its members, so "jpg" does not cover "jpeg;jpg": nothing in it takes
    // jpeg.
    QTest::newRow("a star over a list") << QStringLiteral("*") << QStringLiteral("jpeg;jpg") << true;
    QTest::newRow("a list over a member") << QStringLiteral("jpeg;jpg") << QStringLiteral("jpg") << true;
    QTest::newRow("a member under a list") << QStringLiteral("jpg") << QStringLiteral("jpeg;jpg") << false;
    // The empty pattern stands for names without a dot, and other patterns need one. The two kinds
    // have no name in common, so neither covers the other, and not even the star covers the empty
    // pattern.
    QTest::newRow("no extension itself") << QString() << QString() << true;
    QTest::newRow("no extension over one") << QString() << QStringLiteral("jpg") << false;
    QTest::newRow("a star over no extension") << QStringLiteral("*") << QString() << false;
}

// A later listing is served from an earlier read only where every name it matches is one
// the earlier read kept: a proof from the two patterns, which must never say more than the
// names do.
void FileSystemTest::patternCoversOnlyWhatItMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, other);
    QFETCH(bool, covers);
    QCOMPARE(ExtensionPattern(pattern).covers(ExtensionPattern(other)), covers);
    // Names chosen to part the patterns of the rows: one, two and no letters between j and g, a
    // character of two units, a name without a dot, and "k.?g", which holds a real question mark
    // that must be treated as a character of the name.
    const QList<QByteArray> names{"a.jpg", "b.JPG", "c.jpeg",  "d.jpgx", "e.jg", "f.jppg",
                                  "g.j😀g", "h",     "i.x.jpg", "j.😀",    "k.?g", "l.g"};
    // The check on the rows themselves: where a row claims cover, a name that the other pattern
    // takes and the first does not would prove the claim wrong. Rows that say false are not tried
    // here, since answering false too often costs a new read of the folder and no name.
    for (const QByteArray& name : names)
        if (covers && nameMatchesExtension(name, other))
            QVERIFY2(nameMatchesExtension(name, pattern), name.constData());
}

void FileSystemTest::showsWhatANameHolds_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // U+2068 opens a directional isolate and U+2069 closes it. Around a name with right-to-left
    // text they keep it from reordering the text on either side of it.
    const QString isolate = QChar(0x2068);
    const QString pop = QChar(0x2069);

    // Plain names show as they decode.
    QTest::newRow("ASCII") << QByteArray("IMG_7.JPG") << QStringLiteral("IMG_7.JPG");
    QTest::newRow("valid Cyrillic") << QByteArray("Фото.жпг") << QStringLiteral("Фото.жпг");
    QTest::newRow("supplementary character") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("😀");
    QTest::newRow("backslash before another letter") << QByteArray("a\\b.jpg") << QStringLiteral("a\\b.jpg");
    QTest::newRow("backslash at the end") << QByteArray("a\\") << QStringLiteral("a\\");
    // The literal is split because a hex escape takes as many hex digits as follow: "\xbfa" would
    // be read as one escape. The rows below that are broken before a "b" are split for the same
    // reason. U+FEFF at the start must be shown, though decoders often drop it there as a byte
    // order mark.
    QTest::newRow("leading U+FEFF") << QByteArray("\xef\xbb\xbf"
                                                  "a.jpg")
                                    << QStringLiteral("\\uFEFFa.jpg");
    // The real character U+FFFD shows as itself. Bytes that fail to decode must therefore not show
    // as it, or two different names would look the same.
    QTest::newRow("real U+FFFD") << QByteArray("a\xef\xbf\xbd") << QStringLiteral("a\uFFFD");
    // Bytes that are not UTF-8, each on its own.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << QStringLiteral("caf\\xE9");
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
    // C0 80 is a two-byte spelling of NUL, which UTF-8 forbids. Each byte gets its own escape, so
    // the text can be read back to the exact bytes.
    QTest::newRow("overlong NUL") << QByteArray("a\xc0\x80") << QStringLiteral("a\\xC0\\x80");
    QTest::newRow("overlong slash") << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xE0\\x80\\xAF");
    // ED A0 80 would be U+D800 and, in the next row, ED B0 80 would be U+DC00. Surrogates have no
    // place in UTF-8, and so these are six separate bad bytes and not two characters.
    QTest::newRow("encoded high surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("encoded low surrogate") << QByteArray("\xed\xb0\x80") << QStringLiteral("\\xED\\xB0\\x80");
    // The four bytes would come to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
    QTest::newRow("truncated at the end") << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
    // Controls, and what breaks a line or reorders it.
    QTest::newRow("newline") << QByteArray("a\nb") << QStringLiteral("a\\x0Ab");
    QTest::newRow("terminal title") << QByteArray("\x1b]0;owned\x07.jpg") << QStringLiteral("\\x1B]0;owned\\x07.jpg");
    QTest::newRow("NUL-free C0 and DEL") << QByteArray("\x01\x1f\x7f") << QStringLiteral("\\x01\\x1F\\x7F");
    QTest::newRow("C1 control NEL") << QByteArray("nel\xc2\x85") << QStringLiteral("nel\\u0085");
    // The bytes E2 80 AE are U+202E, which makes what follows run from right to left: unescaped,
    // "photo" and "gpj.exe" would appear on screen as "photoexe.jpg", an image by its looks and a
    // program by its name.
    QTest::newRow("right-to-left override")
        << QByteArray("photo\xe2\x80\xaegpj.exe") << QStringLiteral("photo\\u202Egpj.exe");
    QTest::newRow("pop directional isolate") << QByteArray("a\xe2\x81\xa9") << QStringLiteral("a\\u2069");
    QTest::newRow("right-to-left mark") << QByteArray("a\xe2\x80\x8f") << QStringLiteral("a\\u200F");
    QTest::newRow("Arabic letter mark") << QByteArray("a\xd8\x9c") << QStringLiteral("a\\u061C");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8") << QStringLiteral("a\\u2028");
    QTest::newRow("paragraph separator") << QByteArray("a\xe2\x80\xa9") << QStringLiteral("a\\u2029");
    // What cannot be seen, or looks like another character, is escaped too.
    QTest::newRow("zero-width space") << QByteArray("a\xe2\x80\x8b.jpg") << QStringLiteral("a\\u200B.jpg");
    QTest::newRow("zero-width joiner") << QByteArray("a\xe2\x80\x8d"
                                                     "b")
                                       << QStringLiteral("a\\u200Db");
    QTest::newRow("word joiner") << QByteArray("a\xe2\x81\xa0"
                                               "b")
                                 << QStringLiteral("a\\u2060b");
    QTest::newRow("soft hyphen") << QByteArray("a\xc2\xad"
                                               "b")
                                 << QStringLiteral("a\\u00ADb");
    QTest::newRow("U+FEFF inside") << QByteArray("a\xef\xbb\xbf"
                                                 "b")
                                   << QStringLiteral("a\\uFEFFb");
    QTest::newRow("variation selector") << QByteArray("a\xef\xb8\x8f") << QStringLiteral("a\\uFE0F");
    // F3 A0 84 80 is U+E0100, too large for four hex digits, hence the capital \U with eight. In
    // UTF-16 it is a surrogate pair, and must give one escape and not two.
    QTest::newRow("variation selector beyond U+FFFF")
        << QByteArray("a\xf3\xa0\x84\x80") << QStringLiteral("a\\U000E0100");
    QTest::newRow("tag characters") << QByteArray("a\xf3\xa0\x81\x81\xf3\xa0\x81\xbf")
                                    << QStringLiteral("a\\U000E0041\\U000E007F");
    QTest::newRow("Hangul filler") << QByteArray("a\xe3\x85\xa4") << QStringLiteral("a\\u3164");
    QTest::newRow("no-break space") << QByteArray("a\xc2\xa0"
                                                  "b")
                                    << QStringLiteral("a\\u00A0b");
    QTest::newRow("ideographic space") << QByteArray("a\xe3\x80\x80"
                                                     "b")
                                       << QStringLiteral("a\\u3000b");
    QTest::newRow("thin space") << QByteArray("a\xe2\x80\x89"
                                              "b")
                                << QStringLiteral("a\\u2009b");
    QTest::newRow("ASCII space inside") << QByteArray("a b.jpg") << QStringLiteral("a b.jpg");
    // A space is plain inside a name but escaped at either end, where it could not be seen or
    // would be taken for the space between words. The row after this shows that each space of a
    // leading run is escaped, not just the first.
    QTest::newRow("space at the end") << QByteArray("a.jpg ") << QStringLiteral("a.jpg\\u0020");
    QTest::newRow("spaces at the start") << QByteArray("  a.jpg") << QStringLiteral("\\u0020\\u0020a.jpg");
    QTest::newRow("only a space") << QByteArray(" ") << QStringLiteral("\\u0020");
    QTest::newRow("space at the end of a Cyrillic name") << QByteArray("Фото ") << QStringLiteral("Фото\\u0020");
    // NFC and NFD forms of one name: the one that is not NFC shows what NFC would change.
    QTest::newRow("NFC e acute") << QByteArray("caf\xc3\xa9") << QStringLiteral("café");
    // The e is followed by the combining accent U+0301. NFC would join the two into é, the name in
    // the row before, so the accent is escaped and the two names look different.
    QTest::newRow("NFD e acute") << QByteArray("cafe\xcc\x81") << QStringLiteral("cafe\\u0301");
    QTest::newRow("NFD short i") << QByteArray("\xd0\xb8\xcc\x86") << QStringLiteral("и\\u0306");
    // There is no single character for q with an acute accent, so NFC leaves the pair alone and
    // the mark needs no escape.
    QTest::newRow("mark that NFC keeps") << QByteArray("q\xcc\x81") << QStringLiteral("q\u0301");
    // U+212B looks like the letter Å, U+00C5, and NFC turns it into that letter, so it is shown by
    // its number.
    QTest::newRow("Angstrom sign") << QByteArray("\xe2\x84\xab") << QStringLiteral("\\u212B");
    // Three letters that NFC joins into the one syllable U+D55C of the last row in this group. The
    // first stays as it is, and the two that would be absorbed into it are escaped.
    QTest::newRow("NFD Hangul syllable") << QByteArray("\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab")
                                         << QStringLiteral("\u1112\\u1161\\u11AB");
    QTest::newRow("NFC Hangul syllable") << QByteArray("\xed\x95\x9c") << QStringLiteral("\uD55C");
    // Dots that could pass for the "..." between the names of a log line.
    QTest::newRow("three dots") << QByteArray("a...b.jpg") << QStringLiteral("a\\u002E\\u002E\\u002Eb.jpg");
    QTest::newRow("two dots") << QByteArray("a..b.jpg") << QStringLiteral("a..b.jpg");
    // With the "..." of a log line behind it, "a." would read "a....", and where the name ends
    // could not be told. Two dots inside a name, as in the row before the last, are not long
    // enough to be taken for the separator.
    QTest::newRow("dot at the end") << QByteArray("a.") << QStringLiteral("a\\u002E");
    QTest::newRow("two dots at the end") << QByteArray("a.jpg..") << QStringLiteral("a.jpg\\u002E\\u002E");
    QTest::newRow("leading dot") << QByteArray(".hidden") << QStringLiteral(".hidden");
    // This name spells out, in plain ASCII, what the first tag character above is shown as. Its
    // backslash is doubled, so the two names keep different texts.
    QTest::newRow("plain name spelling a character beyond U+FFFF")
        << QByteArray("a\\U000E0041") << QStringLiteral("a\\\\U000E0041");
    // In an escaped name a backslash is escaped too; a plain name that reads like an escaped
    // one is escaped, so that it cannot pass for another name.
    QTest::newRow("backslash in an escaped name") << QByteArray("a\\b\n") << QStringLiteral("a\\\\b\\x0A");
    QTest::newRow("plain name spelling a byte") << QByteArray("a\\xE9") << QStringLiteral("a\\\\xE9");
    QTest::newRow("plain name spelling a character") << QByteArray("a\\u202E") << QStringLiteral("a\\\\u202E");
    // A doubled backslash is how an escaped one is written, so a name that really holds two has to
    // show four. A single one before a letter that starts no escape stays single, as in "a\b.jpg"
    // above.
    QTest::newRow("two backslashes") << QByteArray("a\\\\") << QStringLiteral("a\\\\\\\\");
    // Right-to-left text is isolated, escaped or not.
    QTest::newRow("Hebrew") << QByteArray("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.jpg")
                            << QString(isolate + QStringLiteral("שלום.jpg") + pop);
    QTest::newRow("Arabic") << QByteArray("\xd8\xb5\xd9\x88\xd8\xb1\xd8\xa9.jpg")
                            << QString(isolate + QStringLiteral("صورة.jpg") + pop);
    // The digits count as right-to-left text here although there is no Arabic letter among them,
    // so the name is isolated as well.
    QTest::newRow("Arabic-Indic digits") << QByteArray("\xd9\xa1\xd9\xa2.jpg")
                                         << QString(isolate + QStringLiteral("١٢.jpg") + pop);
    QTest::newRow("Hebrew with a newline")
        << QByteArray("\xd7\xa9\n") << QString(isolate + QStringLiteral("ש\\x0A") + pop);
    // The override becomes plain text by its escape, and the Hebrew letter behind it still calls
    // for the isolate. The marks go around the whole shown name, escapes included.
    QTest::newRow("Hebrew behind an escaped override")
        << QByteArray("\xe2\x80\xae\xd7\xa9") << QString(isolate + QStringLiteral("\\u202Eש") + pop);
}

void FileSystemTest::showsWhatANameHolds()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QCOMPARE(shownName(name), shown);
}

// A line kept as the name's bytes must read as the name shows: so only printable ASCII that
// reads as no escape, whatever the byte that breaks it and wherever it stands.
void FileSystemTest::onlyPlainAsciiNamesAreKeptAsTheirBytes()
{
    // Pieces that make a name unfit to be kept as its bytes wherever they stand: controls, DEL,
    // bytes of 80 and above, and the backslash pairs that would read as an escape or as an escaped
    // backslash.
    const QList<QByteArray> breakers{"\x01", "\x1f", "\x7f", "\x80", "\xc3\xa9", "\xff", "\\x", "\\u", "\\U", "\\\\"};
    // Harmless inside a name; a space or a dot at its end, or three dots, break it too.
    const QList<QByteArray> harmless{" ", "~", "\\a", "\\", ".", "..", "..."};
    // The lengths lie on both sides of 8 and 16, and the piece is put at each position in turn.
    // Code that looks at several bytes at once would show a slip at the edges of its blocks or in
    // the rest that remains after them.
    for (const int length : {1, 7, 8, 9, 15, 16, 17, 24}) {
        const QByteArray plain(length, 'a');
        QVERIFY(showsAsItsBytes(plain));
        for (int at = 0; at < length; ++at) {
            for (const QByteArray& piece : breakers + harmless) {
                // One letter gives way to the piece, so a piece of two bytes makes the name one
                // longer. At length 1 the name is the piece alone, which puts a space or a dot at
                // both ends at once.
                const QByteArray name = plain.left(at) + piece + plain.mid(at + 1);
                const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
                QCOMPARE(showsAsItsBytes(name), ascii && shownName(name) == QString::fromLatin1(name));
            }
        }
    }
}

// Every name of up to four pieces drawn from pieces that escapes, isolation and decoding
// could confuse: no two show the same, and none shows a character that breaks, hides or
// reorders a line, but for the isolation marks around the whole name.
void FileSystemTest::namesThatDifferNeverShowTheSame()
{
    // The pieces are chosen to build each other's escapes: a backslash, x and E9 together spell
    // the text that the single byte E9 is shown as. There are 17, so names of one to four pieces
    // number 17 + 289 + 4913 + 83521 = 88740, and the empty name makes one more. Another piece or
    // a greater length multiplies the running time.
    const QList<QByteArray> pieces{"a",
                                   "\\",
                                   "x",
                                   "u",
                                   "E9",
                                   "\xe9",
                                   "\n",
                                   "\xd7\xa9",
                                   "\xe2\x81\xa9",
                                   "\xef\xbf\xbd",
                                   "\xef\xbb\xbf",
                                   "\xe2\x80\x8b",
                                   ".",
                                   " ",
                                   "\xc3\xa9",
                                   "e\xcc\x81",
                                   "\xc2\xa0"};
    QSet<QByteArray> names{QByteArray()};
    // Each round adds one piece to the names of the round before and then takes their place, so a
    // length is built once and not from the start again.
    QList<QByteArray> shorter{QByteArray()};
    for (int length = 1; length <= 4; ++length) {
        QList<QByteArray> longer;
        for (const QByteArray& start : shorter) {
            for (const QByteArray& piece : pieces)
                longer.append(start + piece);
        }
        for (const QByteArray& name : longer)
            names.insert(name);
        shorter = longer;
    }
    QHash<QString, QByteArray> nameShown;
    for (const QByteArray& name : names) {
        QString shown = shownName(name);
        // Looked up before it is stored: insert would put the new name in place of the earlier
        // one, and the clash would go unnoticed.
        if (const auto existing = nameShown.constFind(shown); existing != nameShown.cend()) {
            // Both names are printed as hex, since a failure here means that their shown forms
            // cannot tell them apart.
            QFAIL(qPrintable(
                QStringLiteral("%1 and %2 both show as %3")
                    .arg(QString::fromLatin1(name.toHex(' ')), QString::fromLatin1(existing->toHex(' ')), shown)));
        }
        nameShown.insert(shown, name);
        // The one pair of marks allowed is the pair around the whole name. It is taken off before
        // the loop, so that an isolate anywhere else, for one from the piece E2 81 A9, which is
        // U+2069, still fails the check below.
        if (shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069)))
            shown = shown.sliced(1, shown.size() - 2);
        for (const QChar c : std::as_const(shown)) {
            const char16_t unit = c.unicode();
            // Rules out controls from both ranges, the isolates, the line and paragraph
            // separators, the embeddings and overrides, whatever hidesOrMovesText reports, and all
            // spaces but the ASCII one. The loop goes by UTF-16 units, which is enough here
            // because no piece holds a character beyond U+FFFF.
            QVERIFY2(unit >= 0x20 && (unit < 0x7F || unit > 0x9F) && !(unit >= 0x2066 && unit <= 0x2069)
                         && unit != 0x2028 && unit != 0x2029 && !(unit >= 0x202A && unit <= 0x202E)
                         && !hidesOrMovesText(unit) && (unit == ' ' || c.category() != QChar::Separator_Space),
                     qPrintable(QString::fromLatin1(name.toHex(' '))));
        }
        // The first "..." of a log line ends its first name.
        QCOMPARE((shown + QStringLiteral("...b")).indexOf(QStringLiteral("...")), shown.size());
    }
}

void FileSystemTest::storesTypedNamesAsUtf8()
{
    QCOMPARE(fileSystemName(QStringLiteral("Holiday_001.jpg")), QByteArray("Holiday_001.jpg"));
    QCOMPARE(fileSystemName(QStringLiteral("Отпуск_001.жпг")), QByteArray("Отпуск_001.жпг"));
    // A surrogate pair in the QString must become one sequence of four bytes, not two of three
    // bytes, one for each half.
    QCOMPARE(fileSystemName(QStringLiteral("😀_001.jpg")), QByteArray("\xf0\x9f\x98\x80_001.jpg"));
}

// For each method, three kinds of source onto four kinds of target, less the folder sources where
// the method cannot rename folders: 3 times 12 and once 8, or 44 rows.
void FileSystemTest::neverReplaces_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("sourceKind");
    QTest::addColumn<QByteArray>("targetKind");

    for (const RenameMethod& method : renameMethods) {
        for (const char* source : {"file", "folder", "symlink"}) {
            if (!method.renamesFolders && QByteArray(source) == "folder")
                continue;
            // A dangling link holds the name though there is nothing behind it: a check that
            // follows links would find the name free. A FIFO would block code that opens the
            // target to look at it.
            for (const char* target : {"file", "folder", "dangling symlink", "fifo"})
                QTest::addRow("%s: %s onto %s", method.name, source, target)
                    << QByteArray(method.name) << QByteArray(source) << QByteArray(target);
        }
    }
}

void FileSystemTest::neverReplaces()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, sourceKind);
    QFETCH(QByteArray, targetKind);
    const ScratchFolder folder;
    folder.make(sourceKind, "old", "mine");
    folder.make(targetKind, "new", "theirs");
    const QByteArray source = folder.describe("old");
    const QByteArray target = folder.describe("new");
    // Taken before the attempt and compared after it, so a placeholder or private name left behind
    // by a failed rename is noticed even though both entries are intact. The words "mine" and
    // "theirs" show whose file or folder is under a name.
    const QList<QByteArray> before = folder.entries();

    QVERIFY(!renameFunction(method)(folder, "old", "new"));
    QCOMPARE(folder.describe("old"), source);
    QCOMPARE(folder.describe("new"), target);
    QCOMPARE(folder.entries(), before);
}

// Six kinds and a name that is not UTF-8 for each method, one fewer where folders cannot be
// renamed. FIFOs and sockets are there because a method must move the entry and not copy what it
// holds.
void FileSystemTest::renamesTheEntryItself_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("from");

    for (const RenameMethod& method : renameMethods) {
        for (const char* kind : {"file", "folder", "symlink", "dangling symlink", "fifo", "socket"}) {
            if (!method.renamesFolders && QByteArray(kind) == "folder")
                continue;
            QTest::addRow("%s: %s", method.name, kind)
                << QByteArray(method.name) << QByteArray(kind) << QByteArray("old");
        }
        QTest::addRow("%s: undecodable name", method.name)
            << QByteArray(method.name) << QByteArray("file") << QByteArray("\xff\xfe.jpg");
    }
}

void FileSystemTest::renamesTheEntryItself()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, from);
    const ScratchFolder folder;
    folder.make(kind, from, "mine");
    const QByteArray entry = folder.describe(from);
    QList<QByteArray> expected = folder.entries();
    // The expected list is the old one with a single name changed, then sorted anew because the
    // new name belongs elsewhere. For a symlink, "old" and "old.pointee" become "Holiday_001.jpg"
    // and "old.pointee", and the link must still say it points to "old.pointee".
    expected.replace(expected.indexOf(from), "Holiday_001.jpg");
    std::sort(expected.begin(), expected.end());

    QVERIFY(renameFunction(method)(folder, from, "Holiday_001.jpg"));
    QCOMPARE(folder.describe("Holiday_001.jpg"), entry);
    QCOMPARE(folder.describe(from), QByteArray("missing"));
    QCOMPARE(folder.entries(), expected); // a link's target stays where it was
}

// NFS and libfuse 2 mounts refuse RENAME_NOREPLACE; FAT through FUSE also refuses hard
// links and renaming onto an existing folder. Every kind of entry is still renamed there,
// nothing is replaced, and nothing is left behind.
void FileSystemTest::renamesWhereNoReplaceIsRefused_data()
{
    QTest::addColumn<QByteArray>("refusals");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("takenBy"); // what holds the new name already, if anything
    // The second half of each pair is a list of refusals for the shim, separated by commas. The
    // first is for the row's title alone. Two file systems, three kinds and three states of the
    // new name give 18 rows.
    const std::pair<const char*, const char*> fileSystems[] = {
        {"NFS", "no-noreplace"}, {"FAT through FUSE", "no-noreplace,no-links,fat-folders"}};
    for (const auto& [fileSystem, refusals] : fileSystems) {
        for (const char* kind : {"file", "folder", "symlink"}) {
            for (const char* taken : {"", "file", "folder"})
                QTest::addRow("%s: %s%s%s", fileSystem, kind, *taken ? " onto " : "", taken)
                    << QByteArray(refusals) << QByteArray(kind) << QByteArray(taken);
        }
    }
}

void FileSystemTest::renamesWhereNoReplaceIsRefused()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    QFETCH(QByteArray, refusals);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, takenBy);
    const ScratchFolder folder;
    folder.make(kind, "old", "mine");
    if (!takenBy.isEmpty())
        folder.make(takenBy, "new", "theirs");
    const QByteArray source = folder.describe("old");
    const QByteArray target = folder.describe("new");
    // Worked out before the shim is set. Where the new name is free the rename must succeed, and
    // the list changes by that one name; where it is taken the list must stay as it is.
    QList<QByteArray> expected = folder.entries();
    if (takenBy.isEmpty()) {
        expected.replace(expected.indexOf("old"), "new");
        std::sort(expected.begin(), expected.end());
    }

    // Set only after the folder has been filled and described, so that the setup runs against the
    // real calls and the rename is what meets the refusals.
    const FileSystemShimMode refusing(refusals);
    // True exactly when the new name was free: the refusal of the flag must not be reported as a
    // failure, and a taken name must not pass for success because a way round the flag was found.
    QCOMPARE(renameNoReplace(folder, "old", "new"), takenBy.isEmpty());
    QCOMPARE(folder.describe(takenBy.isEmpty() ? "new" : "old"), source);
    if (!takenBy.isEmpty())
        QCOMPARE(folder.describe("new"), target);
    QCOMPARE(folder.entries(), expected);
}

// Eleven attempts for each method that must all fail. In several the part after a slash or before
// a NUL names something real, so a method that let it through would succeed and show itself by a
// changed listing.
void FileSystemTest::failsWithoutChangingAnything_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");

    // 255 bytes is the usual limit for a name on Linux file systems. One byte more must fail, and
    // must not be cut short and used.
    const QByteArray longest(255, 'n');
    for (const RenameMethod& method : renameMethods) {
        const auto row = [&](const char* what, const QByteArray& from, const QByteArray& to) {
            QTest::addRow("%s: %s", method.name, what) << QByteArray(method.name) << from << to;
        };
        row("vanished source", "gone", "new");
        row("target longer than 255 bytes", "old", longest + "x");
        row("target into the parent", "old", "../escaped");
        row("target into a subfolder", "old", "sub/moved");
        // "sub/inner" exists, so a rename relative to the folder could well find it. It has to be
        // refused for its slash, because a method works on the names of one folder.
        row("source in a subfolder", "sub/inner", "new");
        // The length is given, as the constructor would otherwise stop at the NUL. Cut there,
        // "new\0x" would be the free name "new", and the source in the next row would be "old",
        // which exists; either rename would then go through under a name nobody asked for.
        row("NUL in the target", "old", QByteArray("new\0x", 5));
        row("NUL in the source", QByteArray("old\0x", 5), "new");
        row("empty target", "old", "");
        row("dot", "old", ".");
        row("dot dot", "old", "..");
        row("source is the folder itself", ".", "new");
    }
}

void FileSystemTest::failsWithoutChangingAnything()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    // The working folder lies inside another scratch folder, so that a target of "../escaped"
    // would come to light in the parent's listing.
    const ScratchFolder parent;
    parent.make("folder", "work");
    const Folder work = Folder::open(parent.path() + QStringLiteral("/work"));
    // FIFOs stand in for files: each of the methods can rename one, and there is no descriptor to
    // close after making it.
    QVERIFY(::mkfifoat(fdOf(work), "old", 0600) == 0);
    QVERIFY(::mkdirat(fdOf(work), "sub", 0700) == 0);
    QVERIFY(::mkfifoat(fdOf(work), "sub/inner", 0600) == 0);
    const auto everything = [](const QString& path) {
        return toList(listMatchingEntries(path, QStringLiteral("*"))) + toList(listMatchingEntries(path, QString()));
    };
    const QList<QByteArray> before = everything(parent.path() + QStringLiteral("/work"));

    // Afterwards three places are compared: the folder itself, the subfolder that two of the rows
    // point into, and the parent. The same folder is listed again by its path, which still leads
    // to it.
    QVERIFY(!renameFunction(method)(work, from, to));
    QCOMPARE(everything(parent.path() + QStringLiteral("/work")), before);
    QCOMPARE(everything(parent.path() + QStringLiteral("/work/sub")), QList<QByteArray>{"inner"});
    QCOMPARE(parent.entries(), QList<QByteArray>{"work"});
}

void FileSystemTest::renamesRelativeToTheOpenFolder()
{
    const ScratchFolder parent;
    parent.make("folder", "Holiday");
    // An open folder stays the same folder whatever happens to its path. The steps below change
    // what "/Holiday" leads to, and the renames have to go on in the folder opened here.
    const Folder handle = Folder::open(parent.path() + QStringLiteral("/Holiday"));
    QVERIFY(::mkfifoat(fdOf(handle), "IMG_7.JPG", 0600) == 0);

    // The folder moves away and another takes its place while we hold it open.
    QVERIFY(::renameat(parent.fd(), "Holiday", parent.fd(), "Moved") == 0);
    // The new "Holiday" is made without make(), so it has no "inner" file and is empty. A rename
    // by path would look for IMG_7.JPG in it and fail.
    QVERIFY(::mkdirat(parent.fd(), "Holiday", 0700) == 0);

    // Each method goes there and back, so the next one starts from the same name. The rename after
    // the loop leaves the file under its new name for the listings to find.
    for (const RenameMethod& method : renameMethods) {
        QVERIFY(method.rename(handle, "IMG_7.JPG", "Holiday_001.jpg"));
        QVERIFY(method.rename(handle, "Holiday_001.jpg", "IMG_7.JPG"));
    }
    QVERIFY(renameNoReplace(handle, "IMG_7.JPG", "Holiday_001.jpg"));
    QCOMPARE(toList(listMatchingEntries(parent.path() + QStringLiteral("/Moved"), QStringLiteral("jpg"))),
             QList<QByteArray>{"Holiday_001.jpg"});
    QCOMPARE(toList(listMatchingEntries(parent.path() + QStringLiteral("/Moved"), QString())),
             QList<QByteArray>{"inner"});
    // Nothing may have been put into the folder that took the old path. "*" is enough to see it,
    // since both names used here have a dot.
    QVERIFY(listMatchingEntries(parent.path() + QStringLiteral("/Holiday"), QStringLiteral("*")).empty());
}

// Two questions about paths: whether one leads to a directory, and whether two lead to the same
// one. Links are followed in both, so a link to a folder counts as that folder.
void FileSystemTest::recognisesDirectories()
{
    const ScratchFolder folder;
    folder.make("folder", "sub");
    folder.make("file", "a.jpg");
    QVERIFY(::symlinkat("sub", folder.fd(), "link") == 0);
    const QString root = folder.path() + QLatin1Char('/');

    QVERIFY(isExistingDirectory(root + QStringLiteral("sub")));
    QVERIFY(isExistingDirectory(root + QStringLiteral("link")));
    QVERIFY(!isExistingDirectory(root + QStringLiteral("a.jpg")));
    QVERIFY(!isExistingDirectory(root + QStringLiteral("missing")));
    QVERIFY(!isExistingDirectory(QString()));
    // Cut at the NUL the path would be that of "sub", which the first check has just found to be a
    // directory.
    QVERIFY(!isExistingDirectory(root + QStringLiteral("sub") + QChar(0) + QStringLiteral("x")));

    QVERIFY(sameDirectory(root + QStringLiteral("sub"), root + QStringLiteral("link")));
    // Sameness is a matter of the folder reached and not of the text: dots, a doubled step and a
    // trailing slash make no difference.
    QVERIFY(sameDirectory(root + QStringLiteral("sub"), root + QStringLiteral("sub/../sub/")));
    QVERIFY(sameDirectory(QStringLiteral("/"), QStringLiteral("/..")));
    QVERIFY(!sameDirectory(root + QStringLiteral("sub"), folder.path()));
    // The same path twice is still not the same directory when it is a file or, in the next line,
    // missing. A shortcut that compares the two strings first would get these wrong.
    QVERIFY(!sameDirectory(root + QStringLiteral("a.jpg"), root + QStringLiteral("a.jpg")));
    QVERIFY(!sameDirectory(root + QStringLiteral("missing"), root + QStringLiteral("missing")));
}

namespace {

// The program's journal and lock for one test folder, as a run holds them.
struct HeldFolder {
    explicit HeldFolder(const ScratchFolder& folder)
    {
        // Tries once and does not wait. A lock that is still held means that an earlier HeldFolder
        // in the same test was not let go, and waiting for it would hang the suite.
        if (lock.tryTake(folder) != FolderRunLock::Outcome::Taken)
            qFatal("could not lock the test folder");
        journal = RenameJournal(lock, folder, folder.path());
    }
    // The journal is put down while the lock is still held; the lock goes after this body, when
    // the members are destroyed.
    ~HeldFolder() { journal = RenameJournal(); }
    // Declared before the journal, so that it is built first and destroyed last. The journal is
    // opened with this lock and must not outlast it.
    FolderRunLock lock;
    RenameJournal journal;
};

QByteArray journalPathOf(const ScratchFolder& folder)
{
    // Found by the folder's key, the same way for a folder under whatever path, so a test can
    // open, damage or replace the file that the next HeldFolder will read.
    return RenameJournal::pathFor(folderJournalKey(folder));
}

// Old name, new name and private name of the recorded step, written O, N and T in the scripts
// below. The old name has nine bytes, which journalIsBelievedOnlyWhole() makes use of.
const QByteArray OldName = "IMG_7.JPG";
const QByteArray NewName = "Holiday_001.jpg";
const QByteArray Aside = ".Varnex-aside-test";

// Records a step on IMG_7.JPG as a run does before its first call, and leaves it open, as a
// run killed midway does.
void recordOpenStep(const ScratchFolder& folder, JournalStep::Kind kind, bool notePlaceholder = false)
{
    // The hold ends with this function, and nothing in it marks the step as finished. The lock is
    // then free and the journal still has an open step, as after a kill.
    HeldFolder held(folder);
    // Proof of the entry while it still has its old name. Recovery later compares the names with
    // it, so it has to be taken before a script moves or replaces anything.
    const std::optional<EntryProof> entry = entryProofAt(folder, OldName);
    QVERIFY(entry);
    const std::optional<RenameJournal::StepId> id = held.journal.begin(
        {kind, 0, *entry, OldName, NewName, Aside, std::nullopt});
    QVERIFY(id);
    if (notePlaceholder) {
        const int fd = ::openat(folder.fd(), NewName.constData(), O_WRONLY | O_CREAT | O_EXCL, PlaceholderMode);
        QVERIFY(fd >= 0);
        ::close(fd);
        // A second record, with the identity of the placeholder just made. A script that makes the
        // new name itself leaves this record out, and recovery then answers "left without proof"
        // and touches nothing.
        held.journal.notePlaceholder(*id, *entryProofAt(folder, NewName));
    }
}

// What happened to the folder between the record and the kill, or after it, as words:
// "link A B", "rename A B", "unlink A", "file A contents", "empty A" (mode 01000). O, N and T
// stand for the step's old, new and private name.
void apply(const ScratchFolder& folder, const QByteArray& script)
{
    // The scripts are split at spaces, so a space inside a name has to be written otherwise:
    // "IMG_7§(2).JPG" becomes "IMG_7 (2).JPG". Words other than O, N and T are taken as names as
    // they stand.
    const auto name = [](const QByteArray& word) {
        // "§" stands for a space inside a name.
        return word == "O" ? OldName : word == "N" ? NewName : word == "T" ? Aside : QByteArray(word).replace("§", " ");
    };
    for (const QByteArray& command : script.split(';')) {
        const QList<QByteArray> w = command.trimmed().split(' ');
        // An empty script yields one empty command, and so does the front of "; rename N T", which
        // is what remains of a script after its "claim N" has been cut off. Both are passed over.
        if (w.value(0).isEmpty())
            continue;
        // Stays false for a word that is no command, so a misspelt script ends the run. For
        // "empty" a failed openat hands -1 to close, which fails in turn, so the one comparison
        // covers both calls.
        bool done = false;
        if (w[0] == "link")
            done = ::linkat(folder.fd(), name(w[1]).constData(), folder.fd(), name(w[2]).constData(), 0) == 0;
        else if (w[0] == "rename")
            done = ::renameat(folder.fd(), name(w[1]).constData(), folder.fd(), name(w[2]).constData()) == 0;
        else if (w[0] == "unlink")
            done = ::unlinkat(folder.fd(), name(w[1]).constData(), 0) == 0;
        else if (w[0] == "empty")
            done = ::close(::openat(folder.fd(), name(w[1]).constData(), O_WRONLY | O_CREAT | O_EXCL, PlaceholderMode))
                   == 0;
        else if (w[0] == "file") {
            // make() ends the run itself when it fails, so there is no result to look at. The
            // contents are a single word, because the script is split at spaces.
            folder.make("file", name(w[1]), w[2]);
            done = true;
        }
        if (!done)
            qFatal("could not %s", command.constData());
    }
}

// The folder as "name: what it is" lines, every name.
QList<QByteArray> described(const ScratchFolder& folder)
{
    QList<QByteArray> lines;
    for (const QByteArray& name : folder.entries())
        lines.append(name + ": " + folder.describe(name));
    return lines;
}

QList<QByteArray> recover(const ScratchFolder& folder)
{
    // Does what the next run does at its start: takes the lock, reads the journal and finishes
    // what is open in it. The lock is let go on return, so a test can call this again.
    HeldFolder held(folder);
    QList<QByteArray> said;
    for (const RecoveredStep& step : finishInterruptedSteps(folder, held.journal)) {
        // Indexed by the number of the outcome, so the words must stand in the order of the
        // enumeration. An outcome added there needs its word here at the same place, or the index
        // runs past the six.
        static const char* const outcomes[] = {"completed", "put back",    "removed",
                                               "left",      "brought out", "left without proof"};
        said.append(QByteArray(outcomes[int(step.outcome)]) + ' ' + step.from + ' ' + step.to);
    }
    return said;
}

// A frame of the journal as the program writes it (length, payload, eight bytes of its
// SHA-256), so that a test can hand it a well-formed record saying something hostile.
QByteArray reframed(const QByteArray& file, qsizetype frameStart, const QByteArray& from, const QByteArray& to)
{
    // A frame starts with four bytes, copied below as they are, followed by the length of the
    // payload as a little-endian number. The payload therefore starts eight bytes in.
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + frameStart + 4);
    QByteArray payload = file.mid(frameStart + 8, size);
    // Replaces each place where the bytes occur in the payload, not just the first. The new text
    // may be longer or shorter, which is why the length and the hash are worked out again below.
    payload.replace(from, to);
    QByteArray frame = file.mid(frameStart, 4);
    char length[4];
    qToLittleEndian(quint32(payload.size()), length);
    frame += QByteArray(length, 4) + payload + QCryptographicHash::hash(payload, QCryptographicHash::Sha256).left(8);
    // What lies before and after the frame is kept. The tail is found with the old size: a payload
    // of 100 bytes makes a frame of 8 + 100 + 8 = 116, and the rest starts there.
    return file.left(frameStart) + frame + file.mid(frameStart + 8 + size + 8);
}

} // namespace

// Points the state and runtime directories of the XDG convention into stateHome_ before the first
// test runs. Without this the suite would read and write journals and locks among those of the
// user who runs it.
void FileSystemTest::initTestCase()
{
    QVERIFY(stateHome_.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome_.path() + QStringLiteral("/state")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(stateHome_.path() + QStringLiteral("/runtime")));
}

// Every test starts without journals: a new scratch folder may get the inode number of the
// last one.
void FileSystemTest::init()
{
    // The result is not looked at, because before the first test there is nothing to remove. The
    // runtime directory is left alone.
    QDir(stateHome_.path() + QStringLiteral("/state")).removeRecursively();
}

// A run killed at any point of a recorded step is finished by the next only where the names
// show exactly the shape that point leaves, with the recorded entry; whatever else happened
// to them since (a link or a save of the user's, a removal) leaves everything as it is.
void FileSystemTest::recoveryFinishesOnlyWhatWasRecorded_data()
{
    // The kind travels as an int and is cast back in the test. happened is a script for apply(),
    // said holds the lines recover() must return, and after the lines described() must return,
    // sorted by bytes.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("happened");
    QTest::addColumn<QList<QByteArray>>("said");
    QTest::addColumn<QList<QByteArray>>("after");
    using L = QList<QByteArray>;
    const int link = int(JournalStep::Kind::HardLinkMove);
    const int placeholder = int(JournalStep::Kind::PlaceholderMove);
    const int temporary = int(JournalStep::Kind::TemporaryName);
    const QByteArray mine = "file holding mine";
    // The record is written before the first call, so a kill may leave a step of which nothing was
    // done. The old name alone is there, and recovery has nothing to do and nothing to say.
    QTest::newRow("hard link: killed before the link") << link << QByteArray() << L{} << L{OldName + ": " + mine};
    QTest::newRow("hard link: killed after the link")
        << link << QByteArray("link O N") << L{"completed " + OldName + ' ' + NewName} << L{NewName + ": " + mine};
    // The old name is moved to the private one before it is removed. Here the entry stands under
    // the new and the private name, and removing the private one completes the step.
    QTest::newRow("hard link: killed with the old name aside")
        << link << QByteArray("link O N; rename O T") << L{"completed " + OldName + ' ' + NewName}
        << L{NewName + ": " + mine};
    QTest::newRow("hard link: killed after it all")
        << link << QByteArray("link O N; rename O T; unlink T") << L{} << L{NewName + ": " + mine};
    // The way back: the old name is still there and the new link has been moved aside to be
    // removed. The answer names the new name first, because the file goes from there to the old
    // one.
    QTest::newRow("hard link: killed taking its link back")
        << link << QByteArray("link O N; rename N T") << L{"put back " + NewName + ' ' + OldName}
        << L{OldName + ": " + mine};
    QTest::newRow("hard link: only the private name left")
        << link << QByteArray("rename O T") << L{"put back " + NewName + ' ' + OldName} << L{OldName + ": " + mine};
    // A backup's links (cp -al) change the link count, never which entry a name shows.
    QTest::newRow("hard link: the user linked it once more since")
        << link << QByteArray("link O N; link O copy.jpg") << L{"completed " + OldName + ' ' + NewName}
        << L{NewName + ": " + mine, "copy.jpg: " + mine};
    // The number of links goes 1, 2, 3, stays 3 through the rename and drops to 2. It is the same
    // as without the user's backup, though a different link was taken away, so the count alone
    // tells nothing.
    QTest::newRow("hard link: linked elsewhere and aside, the other link dropped since")
        << link << QByteArray("link O backup.jpg; link O N; rename O T; unlink backup.jpg")
        << L{"completed " + OldName + ' ' + NewName} << L{NewName + ": " + mine};
    // The old name now leads to another file, the editor's, with the recorded entry under the new
    // name only. Removing the old name to finish the step would destroy the edit, so both stay.
    QTest::newRow("hard link: an editor saved over the old name since")
        << link << QByteArray("link O N; file O.new edit; rename O.new O") << L{}
        << L{NewName + ": " + mine, OldName + ": file holding edit"};
    // Looks just like a kill before the link was made: the entry under its old name and nothing
    // else. The new name is not made a second time.
    QTest::newRow("hard link: the user removed the new name since")
        << link << QByteArray("link O N; unlink N") << L{} << L{OldName + ": " + mine};
    // "claim N": the placeholder is made and its identity recorded, as the run does.
    QTest::newRow("placeholder: killed after the claim")
        << placeholder << QByteArray("claim N") << L{"removed " + OldName + ' ' + NewName} << L{OldName + ": " + mine};
    // The placeholder has been moved to the private name on its way out. It is known by its
    // recorded proof even there, so it is removed and the file keeps its old name.
    QTest::newRow("placeholder: killed removing the placeholder")
        << placeholder << QByteArray("claim N; rename N T") << L{"removed " + OldName + ' ' + NewName}
        << L{OldName + ": " + mine};
    // The rename put the file in place of the placeholder, which ends the step; what remains is
    // the journal to clear away.
    QTest::newRow("placeholder: killed after the rename")
        << placeholder << QByteArray("claim N; rename O N") << L{} << L{NewName + ": " + mine};
    QTest::newRow("placeholder: another file under its name since")
        << placeholder << QByteArray("claim N; unlink N; file N theirs") << L{}
        << L{NewName + ": file holding theirs", OldName + ": " + mine};
    // As empty as the placeholder and made with the same mode, but not the file whose proof was
    // recorded. Looking alike is not enough for it to be removed.
    QTest::newRow("placeholder: another empty file under its name since")
        << placeholder << QByteArray("claim N; unlink N; empty N") << L{}
        << L{NewName + ": file holding ", OldName + ": " + mine};
    // Killed before the claim's identity was recorded: what has the name may be anybody's.
    QTest::newRow("placeholder: killed before its proof, another program's file there since")
        << placeholder << QByteArray("file N theirs") << L{"left without proof " + OldName + ' ' + NewName}
        << L{NewName + ": file holding theirs", OldName + ": " + mine};
    // Probably the run's own placeholder, but there is no record to prove it. It stays, and the
    // answer says so, so that the empty file does not go unexplained.
    QTest::newRow("placeholder: killed before its proof, an empty file there")
        << placeholder << QByteArray("empty N") << L{"left without proof " + OldName + ' ' + NewName}
        << L{NewName + ": file holding ", OldName + ": " + mine};
    QTest::newRow("placeholder: killed before the claim")
        << placeholder << QByteArray() << L{} << L{OldName + ": " + mine};
    QTest::newRow("temporary name: killed under it")
        << temporary << QByteArray("rename O T") << L{"completed " + OldName + ' ' + NewName}
        << L{NewName + ": " + mine};
    // The new name belongs to somebody else by now, so the file goes back from the private name to
    // the old one, which is free.
    QTest::newRow("temporary name: the final name taken")
        << temporary << QByteArray("rename O T; file N theirs") << L{"put back " + NewName + ' ' + OldName}
        << L{NewName + ": file holding theirs", OldName + ": " + mine};
    // Never a photo left hidden: a visible name of its own.
    QTest::newRow("temporary name: both names taken")
        << temporary << QByteArray("rename O T; file N theirs; file O new")
        << L{"brought out " + OldName + " IMG_7 (2).JPG"}
        << L{NewName + ": file holding theirs", "IMG_7 (2).JPG: " + mine, OldName + ": file holding new"};
    // Numbers are tried from 2 upwards until one is free. With "(2)" taken by another file the
    // answer is "(3)", and the three files in the way are left as they are.
    QTest::newRow("temporary name: both names and the first free one taken")
        << temporary << QByteArray("rename O T; file N theirs; file O new; file IMG_7§(2).JPG other")
        << L{"brought out " + OldName + " IMG_7 (3).JPG"}
        << L{NewName + ": file holding theirs", "IMG_7 (2).JPG: file holding other", "IMG_7 (3).JPG: " + mine,
             OldName + ": file holding new"};
    QTest::newRow("temporary name: killed before it") << temporary << QByteArray() << L{} << L{OldName + ": " + mine};
}

void FileSystemTest::recoveryFinishesOnlyWhatWasRecorded()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, happened);
    QFETCH(QList<QByteArray>, said);
    QFETCH(QList<QByteArray>, after);
    const ScratchFolder folder;
    folder.make("file", OldName, "mine");
    // Making the claim takes the number of the journal step to record the proof under, which
    // apply() does not have. So recordOpenStep() does this part, and the seven characters of
    // "claim N" are cut from the script.
    const bool claimed = happened.startsWith("claim N");
    recordOpenStep(folder, JournalStep::Kind(kind), claimed);
    apply(folder, claimed ? happened.mid(7) : happened);

    QCOMPARE(recover(folder), said);
    QCOMPARE(described(folder), after);
    // Also in the rows where recovery had nothing to do or left things alone: the step has been
    // judged once and must not be judged again after the names have changed further. The second
    // recovery then has to find nothing.
    QVERIFY2(!QFile::exists(QFile::decodeName(journalPathOf(folder))), "the journal stays behind");
    QCOMPARE(recover(folder), QList<QByteArray>{});
}

// A journal is read as untrusted: only whole records count, and nothing is done on the word
// of a file that is torn, corrupted, someone else's, another folder's or not a file at all.
// Each case is laid over a folder whose names would otherwise be finished.
void FileSystemTest::journalIsBelievedOnlyWhole_data()
{
    QTest::addColumn<QByteArray>("damage");
    for (const char* damage :
         {"torn at every length", "any byte changed", "a symbolic link to a journal", "a FIFO", "a folder",
          "another folder's", "another user's", "a name with a slash", "a name that is ..", "a name with a NUL"})
        QTest::newRow(damage) << QByteArray(damage);
}

void FileSystemTest::journalIsBelievedOnlyWhole()
{
    QFETCH(QByteArray, damage);
    const ScratchFolder folder;
    folder.make("file", OldName, "mine");
    recordOpenStep(folder, JournalStep::Kind::HardLinkMove);
    apply(folder, "link O N");
    const QString path = QFile::decodeName(journalPathOf(folder));
    QFile file(path);
    // The journal is read back as the bytes a killed run left, and each kind of damage below is a
    // change to this copy or to what lies at its path.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // The length of the first frame: 4 bytes in front, 4 for the length, the payload and 8 of
    // hash. The second frame, where the step's names are, starts here.
    const qsizetype header = 8 + qFromLittleEndian<quint32>(whole.constData() + 4) + 8;
    // At this point both names show the same file, and a journal that is believed would have the
    // old one removed. The same two lines at the end prove that nothing was done.
    const QList<QByteArray> untouched = described(folder);
    // The file is removed first and made anew, so the bytes are not written into one that an
    // earlier hold has opened or changed.
    const auto write = [&](const QByteArray& bytes) {
        QFile::remove(path);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    // Reads the journal as a run does but does not act on it: the question is only whether a step
    // is seen as open. The folder is not changed, so the loop below can ask again for each byte.
    const auto actsOn = [&](const QByteArray& bytes) {
        write(bytes);
        HeldFolder held(folder);
        return !held.journal.unfinished().empty();
    };

    if (damage == "torn at every length" || damage == "any byte changed") {
        for (qsizetype n = 0; n < whole.size(); ++n) {
            QByteArray bytes = whole;
            if (damage == "torn at every length")
                bytes.truncate(n);
            else
                bytes[n] = char(bytes[n] ^ 0x20);
            QVERIFY2(!actsOn(bytes), QByteArray::number(n).constData());
        }
        // The counterpart to the loop: without it the test would also pass if no journal were ever
        // believed.
        QVERIFY(actsOn(whole)); // the same record whole is believed
        return;
    }
    if (damage == "a symbolic link to a journal") {
        const QString elsewhere = path + QStringLiteral(".elsewhere");
        // The bytes behind the link are a whole and valid journal. It is refused for being reached
        // through a link and for nothing else.
        write(whole);
        QVERIFY(QFile::rename(path, elsewhere));
        QVERIFY(QFile::link(elsewhere, path));
    } else if (damage == "a FIFO") {
        QFile::remove(path);
        // Opening a FIFO for reading waits for a writer, and there is none here. Code that opened
        // the path without thought would hang the test instead of failing it.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (damage == "a folder") {
        QFile::remove(path);
        QVERIFY(QDir().mkdir(path));
    } else if (damage == "another folder's") {
        // A well-formed journal with the same names and the same kind of step, but recorded for
        // another folder. It must be the folder it was written for that decides, not the names in
        // it.
        const ScratchFolder other;
        other.make("file", OldName, "mine");
        recordOpenStep(other, JournalStep::Kind::HardLinkMove);
        QFile theirs(QFile::decodeName(journalPathOf(other)));
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        write(theirs.readAll());
    } else if (damage == "another user's") {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        write(whole);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    } else {
        // Three names that must not be acted on even from a record whose hash is right. The last
        // is given with its length, because the constructor would otherwise stop at the NUL; it
        // has nine bytes, as many as the old name.
        const QByteArray hostile = damage == "a name with a slash" ? QByteArray("../x/7.JPG")
                                   : damage == "a name that is .." ? QByteArray("..")
                                                                   : QByteArray("IMG\0_.JPG", 9);
        QByteArray bytes = reframed(whole, header, OldName, hostile);
        // For a name of another length the count in front of it must change too, or the record
        // would be refused as malformed and the name itself not be put to the test. For ".." the 9
        // becomes 2. The count is replaced together with the name, so that equal bytes elsewhere
        // in the payload are left alone.
        if (hostile.size() != OldName.size()) {
            // The name's length goes before it.
            char length[4];
            qToLittleEndian(quint32(OldName.size()), length);
            char changed[4];
            qToLittleEndian(quint32(hostile.size()), changed);
            bytes = reframed(bytes, header, QByteArray(length, 4) + hostile, QByteArray(changed, 4) + hostile);
        }
        write(bytes);
    }
    {
        // In a block of its own, so that the lock is let go before recover() takes it.
        HeldFolder held(folder);
        QVERIFY(held.journal.unfinished().empty());
    }
    QCOMPARE(recover(folder), QList<QByteArray>{});
    QCOMPARE(described(folder), untouched);
}

// A network mount may remove a name and still answer failure (EIO when it timed out, ENOENT
// when the request was sent twice): the rename, and the recovery, read the outcome off the
// names, and the file keeps its new name.
void FileSystemTest::anUnlinkThatAnswersFailureLosesNothing_data()
{
    // The answer is an error number as text, as the shim's mode string wants it: 5 is EIO and 2 is
    // ENOENT on Linux. Each is tried in the rename itself and in the recovery after a kill.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("inRecovery");
    for (const char* answer : {"5", "2"}) {
        QTest::addRow("%s, renaming", answer == QByteArray("5") ? "EIO" : "ENOENT") << QByteArray(answer) << false;
        QTest::addRow("%s, recovering", answer == QByteArray("5") ? "EIO" : "ENOENT") << QByteArray(answer) << true;
    }
}

void FileSystemTest::anUnlinkThatAnswersFailureLosesNothing()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    QFETCH(QByteArray, answer);
    QFETCH(bool, inRecovery);
    const ScratchFolder folder;
    folder.make("file", OldName, "mine");
    if (inRecovery) {
        recordOpenStep(folder, JournalStep::Kind::HardLinkMove);
        apply(folder, "link O N");
        // Set after the step is recorded and the link made, so the unlink that lies is the one in
        // recovery. Recovery must look at the names and say "completed" although the call reported
        // a failure.
        const FileSystemShimMode lying("unlink-reports=" + answer);
        QCOMPARE(recover(folder), QList<QByteArray>{"completed " + OldName + ' ' + NewName});
    } else {
        HeldFolder held(folder);
        // "no-noreplace" takes away the direct rename, which needs no unlink, so that the rename
        // goes by a way that does and meets the false answer.
        const FileSystemShimMode lying("no-noreplace,unlink-reports=" + answer);
        QVERIFY(renameNoReplace(folder, OldName, NewName, &held.journal));
    }
    QCOMPARE(described(folder), QList<QByteArray>{NewName + ": file holding mine"});
}

// An editor's save over the old name (a new file renamed onto it) that lands between the
// look at that name and its removal is never what is removed.
void FileSystemTest::aSaveOverTheOldNameIsNeverRemoved_data()
{
    QTest::addColumn<bool>("inRecovery");
    QTest::newRow("renaming by a hard link") << false;
    QTest::newRow("finishing a killed rename") << true;
}

void FileSystemTest::aSaveOverTheOldNameIsNeverRemoved()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    QFETCH(bool, inRecovery);
    const ScratchFolder folder;
    folder.make("file", OldName, "mine");
    if (inRecovery) {
        recordOpenStep(folder, JournalStep::Kind::HardLinkMove);
        apply(folder, "link O N");
        const FileSystemShimMode editing("save-over=" + OldName);
        // What recovery says is not compared. What counts is what is in the folder afterwards,
        // checked for both rows at the end.
        recover(folder);
    } else {
        HeldFolder held(folder);
        const FileSystemShimMode editing("no-noreplace,save-over=" + OldName);
        QVERIFY(renameNoReplace(folder, OldName, NewName, &held.journal));
    }
    // Two files must be left: the original under the new name and the editor's new one under the
    // old. With just one of them somebody's data would be gone.
    QCOMPARE(described(folder),
             (QList<QByteArray>{NewName + ": file holding mine", OldName + ": file holding new edit"}));
}

// One run per folder: a run finds the folder held by another (here an flock of another
// process on the folder itself) busy, by any path to it, waits while it is held, stops
// waiting when told to, and gets its turn once the holder has died. It leaves no file.
void FileSystemTest::oneRunPerFolder()
{
    const ScratchFolder folder;
    folder.make("folder", "sub");
    QVERIFY(::symlinkat("sub", folder.fd(), "link") == 0);
    const Folder sub = Folder::open(folder.path() + QStringLiteral("/sub"));
    // Opened through a link, so by another path, but the same folder. An flock belongs to the file
    // that was opened and not to the path, so a lock taken through one must be met through the
    // other.
    const Folder viaLink = Folder::open(folder.path() + QStringLiteral("/link"));
    FolderRunLock first;
    QCOMPARE(first.tryTake(sub), FolderRunLock::Outcome::Taken);
    // The lock is on the folder itself, which a run of another user would open too. Where a file
    // in the user's own state folder has to serve instead, the answer is false, as a later test
    // checks.
    QVERIFY(first.sharedWithOtherUsers());
    first.release();
    QVERIFY2(QDir(QFile::decodeName(stateFolder())).entryList(QDir::Files | QDir::Hidden).isEmpty(),
             "the lock leaves a file behind");
    const QByteArray lockPath = QFile::encodeName(folder.path() + QStringLiteral("/sub"));

    QProcess holder;
    // With --no-fork the flock program turns into the sleep and does not start it as a child. The
    // process id known here is then the one that holds the lock, and killing it frees the lock; a
    // child would have kept it. The 60 seconds bound how long a stray holder can last.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), QStringLiteral("-x"),
                                           QFile::decodeName(lockPath), QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    // The process having started does not mean that it has taken the lock yet. Without this wait
    // the next line could find the folder free.
    QVERIFY(waitUntilHeldByAnother(lockPath));
    FolderRunLock second;
    QCOMPARE(second.tryTake(viaLink), FolderRunLock::Outcome::Busy);

    int waits = 0;
    int startedWaiting = 0;
    // The first function is called when waiting begins and the second again and again while it
    // lasts, for leave to go on. It answers true four times and false at the fifth, so the wait
    // ends as cancelled. startedWaiting must be 1: the beginning is reported once and not at each
    // try.
    QCOMPARE(second.take(sub, {[&] { ++startedWaiting; }, [&] { return ++waits < 5; }}),
             FolderRunLock::Outcome::Cancelled);
    QCOMPARE(startedWaiting, 1);
    // A wait that was given up must leave nothing held, or the same object could not wait again
    // below.
    QVERIFY(!second.held());

    waits = 0;
    // This time the first function is left empty, which must be allowed. The holder is killed at
    // the fifth question, and since the answer stays true the wait goes on until the lock is free.
    QCOMPARE(second.take(sub, {{},
                               [&] {
                                   if (++waits == 5)
                                       ::kill(pid_t(holder.processId()), SIGKILL);
                                   return true;
                               }}),
             FolderRunLock::Outcome::Taken);
    // Fewer than five would mean that the lock was had while its holder still lived.
    QVERIFY(waits >= 5);
    holder.waitForFinished();
    second.release();
}

// The undo knows an entry renamed where the directory read gives inodes by its inode and a
// birth before the run; an entry made after the run, given the same number, must not pass.
void FileSystemTest::creationCutoffTellsTheEntriesBeforeItFromLaterOnes()
{
    QTemporaryDir folder;
    const Folder handle = Folder::open(folder.path());
    const auto make = [&](const char* name) {
        const int fd = ::openat(fdOf(handle), name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    };
    // The order of these three steps is the test: one file, the cutoff, another file. There is no
    // pause between them, so a file made right after the cutoff must already count as later,
    // however coarse the file system's clock is.
    make("before.jpg");
    const CreationCutoff cutoff = takeCreationCutoff();
    make("after.jpg");
    const std::optional<EntryIdentity> before = entryIdentity(handle, "before.jpg");
    const std::optional<EntryIdentity> after = entryIdentity(handle, "after.jpg");
    QVERIFY(before && after);
    // Zero in both fields stands for a birth time that is not known. Without birth times nothing
    // can be told apart here, so the test is skipped and not failed.
    if (before->bornSeconds == 0 && before->bornNanoseconds == 0)
        QSKIP("this file system keeps no birth times");
    QVERIFY(createdBeforeOrUnknown(*before, cutoff));
    QVERIFY(!createdBeforeOrUnknown(*after, cutoff));
    QVERIFY(clockPastCutoff(cutoff));
    // The same file with its birth time taken out. Not knowing is let through, as the name of the
    // function says, so a caller that must be certain has to look at the birth time itself.
    QVERIFY(createdBeforeOrUnknown(EntryIdentity{before->device, before->inode, 0, 0}, cutoff));
}

// A file system that honours RENAME_NOREPLACE and still answers EINVAL refuses the names,
// not the flag: the rename fails there, nothing else is tried (no link is made under the
// refused name), and it is not taken for a rename that needed two steps.
void FileSystemTest::anEinvalAboutTheNamesTriesNoOtherWay()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    const ScratchFolder folder;
    folder.make("file", OldName, "mine");
    HeldFolder held(folder);
    // The refusal is for this one name, and the flag works for others. Both look like EINVAL to
    // the caller, who has to find out which of them it was.
    const FileSystemShimMode refusing("refuse-name=" + NewName);
    QVERIFY(!renameNoReplace(folder, OldName, NewName, &held.journal));
    QVERIFY(!held.journal.twoStepsRefused());
    QCOMPARE(described(folder), QList<QByteArray>{OldName + ": file holding mine"});
    // A journal that is not recording, to go through the same refusal without a place to note
    // steps. The first attempt has left the folder as it was, so the second starts from the same
    // state.
    RenameJournal notRecording;
    QVERIFY(!renameNoReplace(folder, OldName, NewName, &notRecording));
    QVERIFY(!notRecording.twoStepsRefused());
    QCOMPARE(described(folder), QList<QByteArray>{OldName + ": file holding mine"});
}

// Where the folder itself takes no flock (NFS), the run's lock is a file beside the
// folder's journal: every copy that would read that journal meets it, and it goes when the
// run ends. It is not shared with other users, and says so.
void FileSystemTest::aFolderThatTakesNoLockIsLockedBesideItsJournal()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    const ScratchFolder folder;
    // Makes the flock on the folder fail, which leaves the file beside the journal as the way to
    // lock.
    const FileSystemShimMode nfs("no-folder-flock");
    FolderRunLock first;
    QCOMPARE(first.tryTake(folder), FolderRunLock::Outcome::Taken);
    QVERIFY(!first.sharedWithOtherUsers());
    // The lock's path comes from the folder's key like the journal's, so whoever would read that
    // journal looks for the lock in the same place.
    const QByteArray lockPath = FolderRunLock::pathFor(folderJournalKey(folder));
    QVERIFY(QFile::exists(QFile::decodeName(lockPath)));
    first.release();
    QVERIFY2(!QFile::exists(QFile::decodeName(lockPath)), "the lock file stays behind");

    // The lock file was just seen to be gone, so it is made again by hand for the other process to
    // hold. This QFile keeps it open but takes no lock, and so is not in the way.
    QFile lockFile(QFile::decodeName(lockPath));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), QStringLiteral("-x"),
                                           QFile::decodeName(lockPath), QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    QVERIFY(waitUntilHeldByAnother(lockPath));
    FolderRunLock second;
    QCOMPARE(second.tryTake(folder), FolderRunLock::Outcome::Busy);
    holder.kill();
    holder.waitForFinished();
    // The file still exists, but the lock on it went with the process. What counts is the flock
    // and not the file's presence, so a file left by a killed run does not shut the folder for
    // good.
    QCOMPARE(second.tryTake(folder), FolderRunLock::Outcome::Taken);
}

// Every path to a folder gives the same key, whatever the file system's identity is made
// of, and another folder another key.
void FileSystemTest::aFoldersJournalKeyIsTheSameByEveryPath()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    const ScratchFolder folder;
    folder.make("folder", "sub");
    folder.make("folder", "other");
    QVERIFY(::symlinkat("sub", folder.fd(), "link") == 0);
    // First as the file system really is, then as one that looks like a network mount. The folders
    // are opened anew each time so that they are seen in the mode being tested. The keys of the
    // two rounds are not compared with each other.
    for (const QByteArray& seenAs : {QByteArray(), QByteArray("no-noreplace")}) {
        const FileSystemShimMode fileSystem(seenAs); // "no-noreplace": the folder seen as on NFS
        const Folder sub = Folder::open(folder.path() + QStringLiteral("/sub"));
        // Through the link and with a dot behind it: another text and another way in, and the same
        // folder at the end.
        const Folder viaLink = Folder::open(folder.path() + QStringLiteral("/link/."));
        const Folder other = Folder::open(folder.path() + QStringLiteral("/other"));
        const QByteArray key = folderJournalKey(sub);
        QCOMPARE(key.size(), 32);
        QCOMPARE(folderJournalKey(viaLink), key);
        QVERIFY(folderJournalKey(other) != key);
    }
}

// Supplies main() with a QCoreApplication and without the GUI, so the suite runs on machines that
// have no display.
QTEST_GUILESS_MAIN(FileSystemTest)
// All watches share one kernel instance: a change reported for one folder says nothing of
// another, a watch started after a change vouches from its own start, and a watch let go of
// leaves no kernel watch behind.
void FileSystemTest::folderWatchesVouchOnlyForTheirOwnUnchangedFolder()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    QTemporaryDir first;
    QTemporaryDir second;
    const Folder firstFolder = Folder::open(first.path());
    const Folder secondFolder = Folder::open(second.path());
    // Counts are compared with this starting value and not with zero, so watches that exist for
    // other reasons do not disturb the test.
    const int watchesBefore = folderWatches();
    FolderChangeWatch firstWatch = FolderChangeWatch::start(firstFolder);
    FolderChangeWatch secondWatch = FolderChangeWatch::start(secondFolder);
    QVERIFY(firstWatch.watching() && secondWatch.watching());
    QCOMPARE(folderWatches(), watchesBefore + 2);
    QVERIFY(firstWatch.vouchesFor(firstFolder));
    // The folder asked about has to be the one the watch was started on. That nothing has changed
    // in the second folder is true here, but this watch cannot know it.
    QVERIFY(!firstWatch.vouchesFor(secondFolder));

    QVERIFY(QDir(first.path()).mkdir(QStringLiteral("new")));
    // Making a folder inside the watched one changes what a listing would give, so the watch must
    // stop vouching. Asking a second time must not bring the answer back, though the report has
    // been read by then.
    QVERIFY(!firstWatch.vouchesFor(firstFolder));
    QVERIFY(!firstWatch.vouchesFor(firstFolder)); // once changed, never again
    QVERIFY(secondWatch.vouchesFor(secondFolder));
    // One less although firstWatch still exists: a watch that has seen a change has no more to
    // say, and its kernel watch is given up at once and not when the object goes.
    QCOMPARE(folderWatches(), watchesBefore + 1);

    // A fresh start on the same folder vouches again, counting from now on: the folder made before
    // it is part of what it takes as unchanged.
    firstWatch = FolderChangeWatch::start(firstFolder);
    QVERIFY(firstWatch.vouchesFor(firstFolder));
    // A rename within the folder leaves the number of entries the same and is a change
    // nevertheless.
    QVERIFY(QFile::rename(first.path() + QStringLiteral("/new"), first.path() + QStringLiteral("/newer")));
    QVERIFY(!firstWatch.vouchesFor(firstFolder));
    // Assigning an empty watch lets go of the second one. The first was given up when it saw the
    // rename, so the count is back where it began.
    secondWatch = FolderChangeWatch();
    QCOMPARE(folderWatches(), watchesBefore);

    // Where the kernel does not see every change, no watch is started at all.
    const FileSystemShimMode network("no-noreplace");
    QVERIFY(!FolderChangeWatch::start(secondFolder).watching());
}

#include "tst_filesystem.moc"
