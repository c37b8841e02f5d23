#pragma once

#include "platform/Folder.h"

#include <QtGlobal>

// Proof that a folder's names are still what a read of it gave: from the moment the watch
// starts, before that read, the kernel reports every entry added to, removed from or renamed
// within the folder, and the folder itself moved, removed or unmounted. It vouches only
// where the kernel sees every change (a local file system whose directory read also gives
// the entries' own inodes: ext2/3/4, XFS, tmpfs); on layered, network and FUSE folders, or
// when the kernel gives no watch, it vouches for nothing and the folder is read again.
// For the interface thread only: all watches share one inotify instance, kept open for the
// program's life, because closing one waits for the kernel (often 15 ms).
class FolderChangeWatch {
public:
    FolderChangeWatch() = default;
    static FolderChangeWatch start(const Folder& folder);
    ~FolderChangeWatch();
    FolderChangeWatch(FolderChangeWatch&& other) noexcept;
    FolderChangeWatch& operator=(FolderChangeWatch&& other) noexcept;
    FolderChangeWatch(const FolderChangeWatch&) = delete;
    FolderChangeWatch& operator=(const FolderChangeWatch&) = delete;

    // The kernel watches the folder (which may have changed already).
    bool watching() const { return watch_ >= 0; }
    // Is `folder` the watched folder, with no change reported since the watch started?
    // Once a change is seen the watch is dropped, and it never vouches again.
    bool vouchesFor(const Folder& folder);

private:
    void release();

    int watch_ = -1; // the inotify watch descriptor
    quint64 device_ = 0;
    quint64 inode_ = 0;
};
