#include "platform/FolderChangeWatch.h"

#include "platform/EntryIdentity.h"

#include <QByteArray>
#include <cerrno>
#include <cstdint>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FolderChangeWatch FolderChangeWatch::start(int directoryFd)
{
    FolderChangeWatch watch;
    struct stat folder {};
    if (!directoryReadGivesEntryInodes(directoryFd) || ::fstat(directoryFd, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return watch;
    FileDescriptor notifications(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!notifications.valid())
        return watch;
    // Through the descriptor, not the folder's path: whatever the path names by now, the
    // watch is on the folder that is open.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(directoryFd);
    constexpr std::uint32_t namesChange =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(notifications.get(), self.constData(), namesChange) < 0)
        return watch;
    watch.notifications_ = std::move(notifications);
    watch.device_ = folder.st_dev;
    watch.inode_ = folder.st_ino;
    return watch;
}

bool FolderChangeWatch::vouchesFor(int directoryFd)
{
    if (!notifications_.valid())
        return false;
    struct stat folder {};
    if (::fstat(directoryFd, &folder) != 0 || folder.st_dev != device_ || folder.st_ino != inode_)
        return false;
    // Any report at all (a change, a lost report, the watch ended) ends the proof.
    alignas(inotify_event) char report[sizeof(inotify_event) + 256];
    const ssize_t got = ::read(notifications_.get(), report, sizeof report);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    notifications_ = FileDescriptor();
    return false;
}
