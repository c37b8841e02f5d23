// The folder services' Windows side under Wine: the listing in the folder's own order with
// every name intact, the rename that never replaces, what a case-only rename really did,
// the identity of entries and folders, and the run lock.
#include "platform/EntryIdentity.h"
#include "platform/Folder.h"
#include "platform/FolderReading.h"
#include "platform/FolderRunLock.h"
#include "platform/InterruptedRenames.h"
#include "platform/NoReplaceRename.h"
#include "platform/ProgramFolders.h"
#include "platform/RenameJournal.h"
#include "platform/windows/WideNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <windows.h>

namespace {

// The lock files' folder: the program's state folder stands in for it (ProgramFolders'
// Windows side is the program's, not this suite's).
QByteArray scratchState;

bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

bool tryMakeFile(const std::wstring& path, const QByteArray& content = "x")
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool wrote = ::WriteFile(file, content.constData(), DWORD(content.size()), &written, nullptr);
    ::CloseHandle(file);
    return wrote;
}

void makeFile(const std::wstring& path, const QByteArray& content = "x")
{
    QVERIFY(tryMakeFile(path, content));
}

QByteArray contentOf(const std::wstring& path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(none)";
    char buffer[64];
    DWORD got = 0;
    ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
    ::CloseHandle(file);
    return QByteArray(buffer, int(got));
}

QList<QByteArray> listed(const Folder& folder)
{
    QList<QByteArray> names;
    FolderReading reading(folder);
    QByteArrayView name;
    std::uint64_t number = 0;
    while (reading.next(name, number))
        names.append(name.toByteArray());
    return names;
}

} // namespace

QByteArray stateFolder()
{
    return scratchState;
}

QByteArray runtimeFolder()
{
    return {};
}

bool makeOwnFolder(const QByteArray& path)
{
    ::CreateDirectoryW(widePathOf(QString::fromUtf8(path)).c_str(), nullptr);
    return (::GetFileAttributesW(widePathOf(QString::fromUtf8(path)).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class FolderServicesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::wstring path(const wchar_t* name) const { return widePathOf(dir_.path()) + L"\\" + name; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        scratchState = (dir_.path() + QStringLiteral("/state")).toUtf8();
    }

    void init()
    {
        const QDir scratch(dir_.path());
        for (const QFileInfo& entry : scratch.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.fileName() != QStringLiteral("state"))
                QVERIFY(entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath()));
        }
    }

    // Every UTF-16 name comes back from the listing as bytes that name that very entry: plain,
    // Cyrillic, beyond the BMP, and a lone surrogate, which NTFS allows.
    void everyNameSurvivesTheListing()
    {
        const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L".jpg";
        QCOMPARE(wideNameOf(bytesOfWideName(lone.data(), lone.size())), lone);
        std::vector<std::wstring> names = {L"IMG_1.JPG", L"\u0401\u043b\u043a\u0430.jpg", L"\U0001F600.jpg"};
        for (const std::wstring& name : names)
            makeFile(path(name.c_str()));
        // Wine keeps names as UTF-8 on Linux, where a lone surrogate has none.
        if (tryMakeFile(path(lone.c_str())))
            names.push_back(lone);
        else
            qInfo("no name with a lone surrogate could be made, as under Wine");
        const Folder folder = Folder::open(dir_.path());
        QVERIFY(folder.isOpen());
        QList<std::wstring> back;
        for (const QByteArray& name : listed(folder)) {
            const std::optional<std::wstring> wide = wideNameOf(name);
            QVERIFY2(wide, name.toHex().constData());
            back.append(*wide);
            QVERIFY(entryIdentity(folder, name));
        }
        back.removeAll(L"state");
        QCOMPARE(back.size(), qsizetype(names.size()));
        for (const std::wstring& name : names)
            QVERIFY(back.contains(name));
    }

    // The folder is named by its handle: moved while open, it is still the one listed and
    // renamed in, and the old path no longer names it.
    void theOpenFolderFollowsAMove()
    {
        QVERIFY(::CreateDirectoryW(path(L"Holiday").c_str(), nullptr));
        makeFile(path(L"Holiday\\IMG_7.JPG"));
        const Folder folder = Folder::open(dir_.path() + QStringLiteral("/Holiday"));
        QVERIFY(folder.isOpen());
        QVERIFY(folder.isNamedBy(dir_.path() + QStringLiteral("/Holiday")));
        QVERIFY(::MoveFileExW(path(L"Holiday").c_str(), path(L"Moved").c_str(), 0));
        QVERIFY(!folder.isNamedBy(dir_.path() + QStringLiteral("/Holiday")));
        if (underWine())
            QSKIP("Wine names a handle by the path it was opened by, and forgets its volume once that "
                  "path is gone: a folder moved while open is not followed there, as Windows follows it");
        QVERIFY(folder.isNamedBy(dir_.path() + QStringLiteral("/Moved")));
        QCOMPARE(listed(folder), QList<QByteArray>{"IMG_7.JPG"});
        QVERIFY(renameNoReplace(folder, "IMG_7.JPG", "Holiday_001.jpg"));
        QCOMPARE(contentOf(path(L"Moved\\Holiday_001.jpg")), QByteArray("x"));
    }

    void aRenameNeverReplaces()
    {
        makeFile(path(L"a.jpg"), "first");
        makeFile(path(L"b.jpg"), "second");
        const Folder folder = Folder::open(dir_.path());
        QVERIFY(!renameNoReplace(folder, "a.jpg", "b.jpg"));
        QCOMPARE(contentOf(path(L"a.jpg")), QByteArray("first"));
        QCOMPARE(contentOf(path(L"b.jpg")), QByteArray("second"));
        QVERIFY(!renameNoReplace(folder, "a.jpg", "sub/c.jpg"));
        QVERIFY(!renameNoReplace(folder, "a.jpg", "sub\\c.jpg"));
        QVERIFY(renameNoReplace(folder, "a.jpg", "c.jpg"));
        QCOMPARE(contentOf(path(L"c.jpg")), QByteArray("first"));
        QCOMPARE(contentOf(path(L"a.jpg")), QByteArray("(none)"));
    }

    // Windows changes the case; Wine answers success and keeps the old one. Either way the
    // rename says what the folder shows afterwards.
    void aCaseOnlyRenameSaysWhatTheFolderShows()
    {
        makeFile(path(L"Img.JPG"));
        const Folder folder = Folder::open(dir_.path());
        const bool renamed = renameNoReplace(folder, "Img.JPG", "img.jpg");
        const QList<QByteArray> names = listed(folder);
        QCOMPARE(renamed, names.contains("img.jpg"));
        QVERIFY(names.contains("img.jpg") != names.contains("Img.JPG"));
        if (!renamed)
            qInfo("the case-only rename left the old case, as Wine does");
    }

    // An entry keeps its identity across a rename; a new entry under its old name has another.
    void anEntryIsKnownAcrossARename()
    {
        makeFile(path(L"before.jpg"));
        const Folder folder = Folder::open(dir_.path());
        const std::optional<EntryIdentity> before = entryIdentity(folder, "before.jpg");
        QVERIFY(before);
        QVERIFY(before->inode != 0);
        QVERIFY(renameNoReplace(folder, "before.jpg", "after.jpg"));
        QCOMPARE(entryIdentity(folder, "after.jpg"), before);
        makeFile(path(L"before.jpg"));
        const std::optional<EntryIdentity> newcomer = entryIdentity(folder, "before.jpg");
        QVERIFY(newcomer);
        QVERIFY(newcomer->inode != before->inode);
        QVERIFY(!entryIdentity(folder, "gone.jpg"));
        QCOMPARE(directoryIdentity(folder), directoryIdentity(Folder::open(dir_.path() + QStringLiteral("/."))));
        QCOMPARE(folderJournalKey(folder), folderJournalKey(folder.another()));
        QCOMPARE(folderJournalKey(folder).size(), 32);
    }

    void theRunLockIsOnePerFolder()
    {
        const Folder folder = Folder::open(dir_.path());
        FolderRunLock first;
        QCOMPARE(first.tryTake(folder), FolderRunLock::Outcome::Taken);
        FolderRunLock within; // a run started from within the first one shares its lock
        QCOMPARE(within.tryTake(folder.another()), FolderRunLock::Outcome::Taken);
        QVERIFY(within.nested());
        within.release();
        first.release();
        // Another process's hold, as the system keeps it: a byte lock on the folder's lock file.
        const QByteArray lockPath = FolderRunLock::pathFor(folderJournalKey(folder));
        QVERIFY(!lockPath.isEmpty());
        const HANDLE other = ::CreateFileW(widePathOf(QString::fromUtf8(lockPath)).c_str(),
                                           GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_ALWAYS, 0, nullptr);
        QVERIFY(other != INVALID_HANDLE_VALUE);
        OVERLAPPED whole{};
        QVERIFY(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole));
        FolderRunLock waiting;
        QCOMPARE(waiting.tryTake(folder), FolderRunLock::Outcome::Busy);
        int waits = 0;
        QCOMPARE(waiting.take(folder, {{}, [&] { return ++waits < 3; }}), FolderRunLock::Outcome::Cancelled);
        ::UnlockFileEx(other, 0, 1, 0, &whole);
        ::CloseHandle(other);
        QCOMPARE(waiting.tryTake(folder), FolderRunLock::Outcome::Taken);
    }

    // A renumbering's stay under a temporary name is recorded before the move; a run killed
    // there is finished by the next, by the record's proof of the entry.
    void aKilledStayUnderATemporaryNameIsFinished()
    {
        makeFile(path(L"IMG_2.JPG"), "photo");
        const Folder folder = Folder::open(dir_.path());
        {
            FolderRunLock lock;
            QCOMPARE(lock.tryTake(folder), FolderRunLock::Outcome::Taken);
            RenameJournal journal(lock, folder, dir_.path());
            QVERIFY(journal.isRecording());
            const std::optional<EntryProof> entry = entryProofAt(folder, "IMG_2.JPG");
            QVERIFY(entry);
            const std::optional<RenameJournal::StepId> step = journal.begin(
                {JournalStep::Kind::TemporaryName, 0, *entry, "IMG_2.JPG", "P_001.jpg", "~vx1.tmp", {}});
            QVERIFY2(step, qPrintable(journal.whyNotRecorded()));
            QVERIFY(renameNoReplace(folder, "IMG_2.JPG", "~vx1.tmp", &journal));
            QVERIFY(QFile::exists(QString::fromUtf8(RenameJournal::pathFor(folderJournalKey(folder)))));
            // Killed here: the step never ends. The lock's holder lets go as the process would.
        }
        FolderRunLock lock;
        QCOMPARE(lock.tryTake(folder), FolderRunLock::Outcome::Taken);
        RenameJournal journal(lock, folder, dir_.path());
        QCOMPARE(journal.unfinished().size(), std::size_t(1));
        const std::vector<RecoveredStep> done = finishInterruptedSteps(folder, journal);
        QCOMPARE(done.size(), std::size_t(1));
        QCOMPARE(done.front().outcome, RecoveredStep::Outcome::Completed);
        QCOMPARE(contentOf(path(L"P_001.jpg")), QByteArray("photo"));
        QCOMPARE(contentOf(path(L"~vx1.tmp")), QByteArray("(none)"));
        QVERIFY(journal.unfinished().empty());
        QVERIFY(!QFile::exists(QString::fromUtf8(RenameJournal::pathFor(folderJournalKey(folder)))));
    }

    // A record whose entry has gone is not acted on: what has the names now is not the program's.
    void aRecordWithoutItsEntryIsLeftAlone()
    {
        makeFile(path(L"IMG_3.JPG"), "photo");
        const Folder folder = Folder::open(dir_.path());
        {
            FolderRunLock lock;
            QCOMPARE(lock.tryTake(folder), FolderRunLock::Outcome::Taken);
            RenameJournal journal(lock, folder, dir_.path());
            const std::optional<EntryProof> entry = entryProofAt(folder, "IMG_3.JPG");
            QVERIFY(entry);
            QVERIFY(
                journal.begin({JournalStep::Kind::TemporaryName, 0, *entry, "IMG_3.JPG", "P_001.jpg", "~vx2.tmp", {}}));
            QVERIFY(renameNoReplace(folder, "IMG_3.JPG", "~vx2.tmp", &journal));
        }
        QVERIFY(::DeleteFileW(path(L"~vx2.tmp").c_str()));
        makeFile(path(L"~vx2.tmp"), "someone else's");
        FolderRunLock lock;
        QCOMPARE(lock.tryTake(folder), FolderRunLock::Outcome::Taken);
        RenameJournal journal(lock, folder, dir_.path());
        QVERIFY(finishInterruptedSteps(folder, journal).empty());
        QCOMPARE(contentOf(path(L"~vx2.tmp")), QByteArray("someone else's"));
        QCOMPARE(contentOf(path(L"P_001.jpg")), QByteArray("(none)"));
    }

    void whatAPathNames()
    {
        makeFile(path(L"photo.jpg"));
        QVERIFY(entryExists(dir_.path() + QStringLiteral("/photo.jpg")));
        QVERIFY(!isExistingDirectory(dir_.path() + QStringLiteral("/photo.jpg")));
        QVERIFY(isExistingDirectory(dir_.path()));
        QVERIFY(!entryExists(dir_.path() + QStringLiteral("/none.jpg")));
        QVERIFY(!Folder::open(dir_.path() + QStringLiteral("/photo.jpg")).isOpen());
        QVERIFY(Folder::open(QStringLiteral("C:/")).isRoot());
        QVERIFY(!Folder::open(dir_.path()).isRoot());
    }
};

QTEST_GUILESS_MAIN(FolderServicesTest)
#include "FolderServicesTest.moc"
