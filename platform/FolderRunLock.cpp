/*
 * Locks a folder at two levels: a table of device and inode pairs shared by the whole process, and
 * the system lock behind it. takeOnce() looks in the table first and goes to lockOnSystem() only
 * for a folder not listed there; take() repeats it while the answer is Busy. release() counts the
 * table down, and calls unlockOnSystem() only for an object that is not nested.
 */
#include "platform/FolderRunLock.h"

#include "platform/EntryIdentity.h"
#include "platform/ProgramFolders.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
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

// nested_ has to be cleared in the source: held() reads it, and a source still marked would count
// the folder down again when destroyed.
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
        // Comes before device_ and inode_ are overwritten, because release() finds its table entry
        // by them.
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
        // With an outer and a nested run the count goes 2, 1, 0; the entry is erased at 0, so that
        // the next takeOnce() asks the system again.
        if (--held.count[key] == 0)
            held.count.erase(key);
    }
    if (std::exchange(nested_, false))
        return;
    unlockOnSystem();
}

FolderRunLock::Outcome FolderRunLock::takeOnce(const Folder& folder)
{
    const std::optional<EntryIdentity> identity = directoryIdentity(folder);
    if (!identity)
        return Outcome::Unavailable;
    const auto key = std::make_pair(identity->device, identity->inode);
    {
        HeldFolders& held = heldFolders();
        const std::lock_guard guard(held.mutex);
        // Without this a nested run would meet its own process's lock as Busy and wait for a run
        // that cannot go on until it returns.
        if (const auto it = held.count.find(key); it != held.count.end()) {
            ++it->second;
            nested_ = true;
            device_ = key.first;
            inode_ = key.second;
            return Outcome::Taken;
        }
    }
    const Outcome outcome = lockOnSystem(folder);
    if (outcome != Outcome::Taken)
        return outcome;
    device_ = key.first;
    inode_ = key.second;
    HeldFolders& held = heldFolders();
    const std::lock_guard guard(held.mutex);
    ++held.count[key];
    return Outcome::Taken;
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
        // Tries are at least 50 ms apart, but keepWaiting() is asked before each 5 ms sleep, so
        // giving up need not wait for the next try.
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
