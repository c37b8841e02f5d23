// The run lock's Linux side: an flock on the folder itself, else on a lock file beside the
// journals (see FolderRunLock.h).
#include "platform/FolderRunLock.h"

#include "platform/RenameJournal.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/posix/PosixFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FolderRunLock::Outcome FolderRunLock::lockOnSystem(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    struct stat status {};
    if (::fstat(directoryFd, &status) != 0 || !S_ISDIR(status.st_mode))
        return Outcome::Unavailable;
    // The folder's own lock, through a description of our own (an flock belongs to the open
    // file description, and the caller's descriptor may be shared or O_PATH).
    FileDescriptor own(::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (own.valid() && ::fstat(own.get(), &opened) == 0 && sameInode(opened, status)) {
        if (::flock(own.get(), LOCK_EX | LOCK_NB) == 0) {
            file_ = SystemHandle(own.release());
            onFolder_ = true;
            return Outcome::Taken;
        }
        if (errno == EWOULDBLOCK || errno == EINTR)
            return Outcome::Busy;
    }
    const QByteArray path = pathFor(folderJournalKey(folder));
    if (path.isEmpty())
        return Outcome::Unavailable;
    // Any number of tries: each one that loses a race with a holder letting go starts over.
    for (;;) {
        FileDescriptor file(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
            || opened.st_uid != ::geteuid())
            return Outcome::Unavailable;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK || errno == EINTR ? Outcome::Busy : Outcome::Unavailable;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            continue; // the holder removed it as it let go: lock the file that has the name now
        file_ = SystemHandle(file.release());
        path_ = path;
        return Outcome::Taken;
    }
}

void FolderRunLock::unlockOnSystem()
{
    if (std::exchange(onFolder_, false)) {
        file_.close();
        return;
    }
    // Removed while still held, so that a run that opens the name afterwards makes a new
    // file rather than locking this one, which nobody else would then meet.
    ::unlink(path_.constData());
    file_.close();
}
