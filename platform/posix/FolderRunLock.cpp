#include "platform/FolderRunLock.h"

#include "platform/posix/PosixFolder.h"

#include "platform/EntryIdentity.h"
#include "platform/ProgramFolders.h"
#include "platform/RenameJournal.h"
#include "platform/posix/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr auto TryInterval = std::chrono::milliseconds(50);

// Beside the journals, which the lock guards: two runs that would read one journal meet one lock.
QByteArray lockFolder()
{
    const QByteArray state = stateFolder();
    return makeOwnFolder(state) ? state : QByteArray();
}

// The folders this process holds, with how many of its runs hold each. Runs live on the
// interface thread; the mutex only makes that no assumption.
struct HeldFolders {
    std::mutex mutex;
    std::map<std::pair<quint64, quint64>, int> count;
};

HeldFolders& heldFolders()
{
    static HeldFolders held;
    return held;
}

} // namespace

FolderRunLock::FolderRunLock(FolderRunLock&& other) noexcept
    : file_(std::move(other.file_)),
      nested_(std::exchange(other.nested_, false)),
      onFolder_(std::exchange(other.onFolder_, false)),
      path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_)
{
}

QByteArray FolderRunLock::pathFor(const QByteArray& folderKey)
{
    const QByteArray place = lockFolder();
    if (place.isEmpty() || folderKey.isEmpty())
        return {};
    return place + "/folder-" + folderKey + ".lock";
}

FolderRunLock::~FolderRunLock()
{
    release();
}

FolderRunLock& FolderRunLock::operator=(FolderRunLock&& other) noexcept
{
    if (this != &other) {
        release();
        file_ = std::move(other.file_);
        nested_ = std::exchange(other.nested_, false);
        onFolder_ = std::exchange(other.onFolder_, false);
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

void FolderRunLock::release()
{
    if (!held())
        return;
    {
        HeldFolders& held = heldFolders();
        const std::lock_guard guard(held.mutex);
        const auto key = std::make_pair(device_, inode_);
        if (--held.count[key] == 0)
            held.count.erase(key);
    }
    if (std::exchange(nested_, false))
        return;
    if (std::exchange(onFolder_, false)) {
        file_.close();
        return;
    }
    // Removed while still held, so that a run that opens the name afterwards makes a new
    // file rather than locking this one, which nobody else would then meet.
    ::unlink(path_.constData());
    file_.close();
}

FolderRunLock::Outcome FolderRunLock::takeOnce(const Folder& open)
{
    const int directoryFd = fdOf(open);
    struct stat folder {};
    if (::fstat(directoryFd, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return Outcome::Unavailable;
    {
        HeldFolders& held = heldFolders();
        const std::lock_guard guard(held.mutex);
        const auto key = std::make_pair(quint64(folder.st_dev), quint64(folder.st_ino));
        if (const auto it = held.count.find(key); it != held.count.end()) {
            ++it->second;
            nested_ = true;
            device_ = key.first;
            inode_ = key.second;
            return Outcome::Taken;
        }
    }
    // The folder's own lock, through a description of our own (an flock belongs to the open
    // file description, and the caller's descriptor may be shared or O_PATH).
    FileDescriptor own(::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (own.valid() && ::fstat(own.get(), &opened) == 0 && sameInode(opened, folder)) {
        if (::flock(own.get(), LOCK_EX | LOCK_NB) == 0) {
            file_ = SystemHandle(own.release());
            onFolder_ = true;
            device_ = quint64(folder.st_dev);
            inode_ = quint64(folder.st_ino);
            HeldFolders& held = heldFolders();
            const std::lock_guard guard(held.mutex);
            ++held.count[std::make_pair(device_, inode_)];
            return Outcome::Taken;
        }
        if (errno == EWOULDBLOCK || errno == EINTR)
            return Outcome::Busy;
    }
    const QByteArray path = pathFor(folderJournalKey(open));
    if (path.isEmpty())
        return Outcome::Unavailable;
    // Any number of tries: each one that loses a race with a holder letting go starts over.
    for (;;) {
        FileDescriptor file(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
        struct stat opened {};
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
        device_ = quint64(folder.st_dev);
        inode_ = quint64(folder.st_ino);
        HeldFolders& held = heldFolders();
        const std::lock_guard guard(held.mutex);
        ++held.count[std::make_pair(device_, inode_)];
        return Outcome::Taken;
    }
}

FolderRunLock::Outcome FolderRunLock::tryTake(const Folder& folder)
{
    release();
    return takeOnce(folder);
}

FolderRunLock::Outcome FolderRunLock::take(const Folder& folder, const Waiting& waiting)
{
    release();
    Outcome outcome = takeOnce(folder);
    if (outcome != Outcome::Busy)
        return outcome;
    if (waiting.started)
        waiting.started();
    for (;;) {
        const auto until = std::chrono::steady_clock::now() + TryInterval;
        do {
            if (waiting.keepWaiting && !waiting.keepWaiting())
                return Outcome::Cancelled;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        outcome = takeOnce(folder);
        if (outcome != Outcome::Busy)
            return outcome;
    }
}
