#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <functional>

// One run at a time on one folder: a rename, an undo or a renumber of this user's copies of
// the program never interleave their steps there, and a run's recovery never takes another
// live run's step in flight for a leftover.
//
// The lock is an flock on a file named after the folder's device and inode, so that every
// path to one folder meets the same lock. It lies in $XDG_RUNTIME_DIR/Corvale (memory, gone
// at log-out), or in the state folder of the rename journal where there is no runtime
// folder. The kernel lets go of it when its holder dies, however it dies; the holder
// removes the file as it lets go, so nothing stays behind.
class FolderRunLock {
public:
    enum class Outcome {
        Taken,      // held until this object goes (or release())
        Busy,       // tryTake(): another run holds it
        Cancelled,  // take(): keepWaiting() said no before the other run let go
        Unavailable // no lock file could be made (no runtime or state folder, not a folder)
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

    // Takes the lock of the folder open as `directoryFd` (any descriptor of it, O_PATH too),
    // waiting as `waiting` says. A lock already held by this object is released first.
    Outcome take(int directoryFd, const Waiting& waiting);
    // Takes it only if no other run holds it.
    Outcome tryTake(int directoryFd);

    // A run started from within another run of this process on the same folder (at one of
    // its yields, which fall between steps) shares that run's lock instead of waiting for
    // it forever; it is then `nested`.
    bool held() const { return file_.valid() || nested_; }
    bool nested() const { return nested_; }
    // The folder it locks, as fstat saw it when the lock was taken.
    quint64 folderDevice() const { return device_; }
    quint64 folderInode() const { return inode_; }
    void release();

    // Where the lock of a folder lies (empty when there is no place for it).
    static QByteArray pathFor(quint64 folderDevice, quint64 folderInode);

private:
    Outcome takeOnce(int directoryFd);

    FileDescriptor file_;
    bool nested_ = false;
    QByteArray path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};
