/*
 * Tells whether names in a folder may have changed since a watch on it began, by way of inotify.
 * start() registers the open folder with one hub that all watches share and notes its device and
 * inode; vouchesFor() says true only for that same folder with no report against it. No thread
 * listens: reports wait in the kernel's queue until add() or changed() drains them. Where reports
 * were lost, every held watch counts as changed.
 */
#include "platform/FolderChangeWatch.h"

#include "platform/posix/PosixFolder.h"

#include "platform/EntryIdentity.h"
#include "platform/posix/FileDescriptor.h"

#include <QByteArray>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The one inotify instance, what it watches and which of those have been reported changed.
class Notifications {
public:
    bool open()
    {
        if (!fd_.valid())
            fd_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        return fd_.valid();
    }
    int fd() const { return fd_.get(); }

    int add(const char* path, std::uint32_t mask)
    {
        // Drained before the new watch is added, so that old reports are matched against those who
        // held watches then; a change after the add stays queued for the next drain.
        takeReports();
        const int watch = ::inotify_add_watch(fd_.get(), path, mask);
        if (watch < 0)
            return watch;
        // A watch the kernel gives again (the same folder watched twice) may already have
        // seen a change: both holders then refuse to vouch, which is safe.
        if (users_[watch]++ == 0)
            changed_.erase(watch);
        return watch;
    }

    void remove(int watch)
    {
        const auto users = users_.find(watch);
        // Two holders of one folder share one watch number: the first remove() takes the count
        // from 2 to 1 and must leave the kernel's watch to the other.
        if (users == users_.end() || --users->second > 0)
            return;
        users_.erase(users);
        changed_.erase(watch);
        ::inotify_rm_watch(fd_.get(), watch);
    }

    bool changed(int watch)
    {
        takeReports();
        return changed_.count(watch) > 0;
    }

private:
    // Reads every report waiting, remembering the watches they concern; a lost report
    // concerns every watch.
    void takeReports()
    {
        alignas(inotify_event) char reports[4096];
        for (;;) {
            const ssize_t got = ::read(fd_.get(), reports, sizeof reports);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // EAGAIN is only the empty queue of a non-blocking descriptor; after another
                // error, changes may have been missed.
                if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    markAllChanged();
                return;
            }
            for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
                inotify_event report{};
                std::memcpy(&report, reports + at, sizeof report);
                // An overflow report carries watch -1, which no holder has, so it is tested before
                // the lookup. Other masks are not told apart: even IN_IGNORED counts as a change
                // to a watch still held.
                if ((report.mask & IN_Q_OVERFLOW) != 0)
                    markAllChanged();
                else if (users_.count(report.wd) > 0)
                    changed_.insert(report.wd);
                // The length covers the name with its padding: a 16-byte header with a len of 16
                // moves on by 32.
                at += sizeof(inotify_event) + report.len;
            }
        }
    }

    void markAllChanged()
    {
        for (const auto& [watch, users] : users_)
            changed_.insert(watch);
    }

    FileDescriptor fd_;
    std::map<int, int> users_; // watch -> how many FolderChangeWatch objects hold it
    std::set<int> changed_;
};

Notifications& notifications()
{
    static Notifications instance;
    return instance;
}

} // namespace

FolderChangeWatch FolderChangeWatch::start(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    FolderChangeWatch watch;
    struct stat status {};
    if (!directoryReadGivesEntryInodes(folder) || ::fstat(directoryFd, &status) != 0 || !S_ISDIR(status.st_mode))
        return watch;
    Notifications& hub = notifications();
    if (!hub.open())
        return watch;
    // Through the descriptor, not the folder's path: whatever the path names by now, the
    // watch is on the folder that is open.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(directoryFd);
    // Only entry names and the folder's own removal or move are asked for; writing into an
    // existing file raises no report.
    constexpr std::uint32_t namesChange = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                          | IN_MOVE_SELF | IN_ONLYDIR;
    const int added = hub.add(self.constData(), namesChange);
    if (added < 0)
        return watch;
    watch.watch_ = added;
    watch.device_ = status.st_dev;
    watch.inode_ = status.st_ino;
    return watch;
}

FolderChangeWatch::~FolderChangeWatch()
{
    release();
}

FolderChangeWatch::FolderChangeWatch(FolderChangeWatch&& other) noexcept
    : watch_(std::exchange(other.watch_, -1)), device_(other.device_), inode_(other.inode_)
{
}

FolderChangeWatch& FolderChangeWatch::operator=(FolderChangeWatch&& other) noexcept
{
    if (this != &other) {
        release();
        watch_ = std::exchange(other.watch_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

void FolderChangeWatch::release()
{
    if (watch_ >= 0)
        notifications().remove(std::exchange(watch_, -1));
}

bool FolderChangeWatch::vouchesFor(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    if (!watching())
        return false;
    struct stat status {};
    if (::fstat(directoryFd, &status) != 0 || status.st_dev != device_ || status.st_ino != inode_)
        return false;
    if (!notifications().changed(watch_))
        return true;
    // A change ends the watch for good, whereas the mismatch above leaves it standing for its own
    // folder.
    release();
    return false;
}
