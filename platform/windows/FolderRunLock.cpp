#include "platform/FolderRunLock.h"

#include "platform/EntryIdentity.h"
#include "platform/ProgramFolders.h"
#include "platform/RenameJournal.h"
#include "platform/windows/WideNames.h"

#include <QString>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <windows.h>

// A byte-range lock (LockFileEx) on a file of this user's, named after the folder's key: the
// system lets go of it when its holder dies, however it dies. The file stays, empty: whoever
// opens it later meets the lock of whoever holds it, and removing a file another process
// holds open only waits on Windows.
namespace {

constexpr auto TryInterval = std::chrono::milliseconds(50);

QByteArray lockFolder()
{
    const QByteArray state = stateFolder();
    return makeOwnFolder(state) ? state : QByteArray();
}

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
    OVERLAPPED whole{};
    ::UnlockFileEx(handleOf(file_), 0, 1, 0, &whole);
    file_.close();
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
        if (const auto it = held.count.find(key); it != held.count.end()) {
            ++it->second;
            nested_ = true;
            device_ = key.first;
            inode_ = key.second;
            return Outcome::Taken;
        }
    }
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
