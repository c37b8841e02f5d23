#pragma once

#include "platform/Folder.h"
#include "platform/SystemHandle.h"

#include <QByteArray>
#include <functional>

// One run at a time on one folder: a rename, an undo or a renumber of the program never
// interleave their steps there, whoever runs them and in whatever environment (with or
// without XDG_RUNTIME_DIR, under sudo, cron or another user on a shared folder), and a
// run's recovery never takes another live run's step in flight for a leftover.
//
// On Linux the lock is an flock on the folder itself, taken through a descriptor of its own,
// so that every path to the folder and every user who can read it meets the same lock.
// Where the file system refuses an flock on a folder (NFS takes one only on a file opened
// for writing), it is an flock on a file beside the folder's rename journal, named after the
// same key (folderJournalKey): whoever shares the journal then shares the lock, though
// other users do not, which sharedWithOtherUsers() says. The kernel lets go of either when
// its holder dies, however it dies; a lock file's holder removes it as it lets go. On
// Windows it is LockFileEx, which the system likewise lets go of when its holder dies.
class FolderRunLock {
public:
    enum class Outcome {
        Taken,      // held until this object goes (or release())
        Busy,       // tryTake(): another run holds it
        Cancelled,  // take(): keepWaiting() said no before the other run let go
        Unavailable // not a folder, or no lock could be taken on it nor a lock file made
    };

    // What a caller does while another run holds the folder: `started` is called once when
    // the first try finds it held, `keepWaiting` between tries (about every 50 ms) until
    // the lock is free; it may yield to the event loop, and returning false gives up.
    struct Waiting {
        std::function<void()> started;
        std::function<bool()> keepWaiting;
    };

    FolderRunLock() = default;
    ~FolderRunLock();
    FolderRunLock(FolderRunLock&& other) noexcept;
    FolderRunLock& operator=(FolderRunLock&& other) noexcept;
    FolderRunLock(const FolderRunLock&) = delete;
    FolderRunLock& operator=(const FolderRunLock&) = delete;

    // Takes the lock of the open `folder`, waiting as `waiting` says. A lock already held by
    // this object is released first.
    Outcome take(const Folder& folder, const Waiting& waiting);
    // Takes it only if no other run holds it.
    Outcome tryTake(const Folder& folder);

    // A run started from within another run of this process on the same folder (at one of
    // its yields, which fall between steps) shares that run's lock instead of waiting for
    // it forever; it is then `nested`.
    bool held() const { return file_.valid() || nested_; }
    bool nested() const { return nested_; }
    // Taken on the folder itself, so that runs of other users meet it too.
    bool sharedWithOtherUsers() const { return onFolder_; }
    // The folder it locks (its device and inode) as they were when the lock was taken.
    quint64 folderDevice() const { return device_; }
    quint64 folderInode() const { return inode_; }
    void release();

    // Where the lock file of the folder with this key lies, where the folder itself takes
    // no lock (empty when there is no place for it).
    static QByteArray pathFor(const QByteArray& folderKey);

private:
    Outcome takeOnce(const Folder& folder);
    // The system's side: takes the lock itself (setting file_, and onFolder_ or path_), and
    // lets go of it.
    Outcome lockOnSystem(const Folder& folder);
    void unlockOnSystem();

    SystemHandle file_;
    bool nested_ = false;
    bool onFolder_ = false;
    QByteArray path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};
