// The run lock's Windows side: a byte-range lock (LockFileEx) on a file of this user's, named
// after the folder's key, which the system lets go of when its holder dies, however it dies.
// The file stays, empty: whoever opens it later meets the lock of whoever holds it, and a
// file another process holds open cannot be removed on Windows but only marked for removal.
#include "platform/FolderRunLock.h"

#include "platform/RenameJournal.h"
#include "platform/windows/WideNames.h"

#include <QString>
#include <windows.h>

FolderRunLock::Outcome FolderRunLock::lockOnSystem(const Folder& folder)
{
    const QByteArray path = pathFor(folderJournalKey(folder));
    if (path.isEmpty())
        return Outcome::Unavailable;
    SystemHandle file = owning(::CreateFileW(widePathOf(QString::fromUtf8(path)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return Outcome::Unavailable;
    OVERLAPPED whole{};
    if (!::LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
        return ::GetLastError() == ERROR_LOCK_VIOLATION ? Outcome::Busy : Outcome::Unavailable;
    file_ = std::move(file);
    path_ = path;
    return Outcome::Taken;
}

void FolderRunLock::unlockOnSystem()
{
    OVERLAPPED whole{};
    ::UnlockFileEx(handleOf(file_), 0, 1, 0, &whole);
    file_.close();
}
